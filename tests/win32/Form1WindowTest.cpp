/*
 * Opens the real window over a fresh game folder in each test and compares what Win32 reports of
 * it, such as styles, places, fonts and pixels, with what the design asks for. Expected places
 * come from two sources: the layout table converted for the window's dpi, and figures worked out
 * by hand for some of the controls, so an error in the conversion can't confirm itself. The
 * helpers turn window handles into values that can be compared, and the tests share no state
 * beyond the constant table. At a dpi missing from that table, the tests that look it up fail by
 * exception.
 */
#include "app/Form1Controls.h"
#include "app/Twips.h"
#include "platform/FailureWindows.h"
#include "tests/support/WindowModel.h"
#include "tests/win32/Form1TestSupport.h"

#include <commctrl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <uxtheme.h>

namespace quorvale {
namespace {

using test::ClassOf;
using test::DesignerNameOf;
using test::NamesOf;
using test::PlaceOf;
using test::TextOf;
using test::WindowUnderTest;

} // namespace

// GoogleTest finds this by argument-dependent lookup, which doesn't reach into an unnamed
// namespace, so the function stands between the two. A failed comparison then prints a place as
// 408,112 65x25 instead of its bytes.
void PrintTo(const PixelRect& rect, std::ostream* out) {
    *out << rect.left << "," << rect.top << " " << rect.width << "x" << rect.height;
}

namespace {

// Right and bottom lie one past the last pixel, so plain differences give the size: edges 408,
// 112, 473, 137 become 408,112 65x25.
PixelRect FromRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// What the test was told of its wine prefix, or "" when it was not.
std::string PrefixSetting(const char* name) {
    const char* given = std::getenv(name); // NOLINT(concurrency-mt-unsafe)
    // getenv gives null for a variable that isn't set, and a std::string must not be built from
    // null. A variable set to nothing reads the same as one not set.
    return given ? given : "";
}

// Sizes worked out by hand from the twips of the design, at the two densities the tests run at.
struct Documented {
    SIZE client;
    // By designer name, and only for some controls; the others are checked against the layout
    // alone.
    std::map<std::string, PixelRect> controls;
    // Negative because lfHeight then means the character height without internal leading: 8.25 *
    // 96 / 72 is 11, and at 144 dpi 16.5, kept as 17.
    LONG boldHeight;   // of 8.25 pt
    // 8 * 96 / 72 is 10.67, kept as 11, while 8 * 144 / 72 is exactly 16. The two fonts so share a
    // height at 96 dpi and differ at 144.
    LONG dialogHeight; // of 8 pt
};

// Keyed by dpi. Places and sizes at 144 are one and a half times those at 96 with a half pixel
// dropped: a width of 65 becomes 97, not 98, and the one-pixel Frame2 stays at 1.
const std::map<int, Documented> kDocumented = {
    {96,
     {{548, 149},
      {{"Command1", {408, 112, 65, 25}},
       {"Command11", {344, 112, 49, 25}},
       {"ProgressBar1", {408, 80, 137, 19}},
       {"Frame1", {0, 0, 401, 145}},
       {"Frame2", {200, 0, 1, 145}},
       {"Label7", {208, 120, 97, 17}},
       {"Label11", {408, 8, 105, 13}},
       {"Picture1", {512, 8, 32, 32}}},
      -11,
      -11}},
    {144,
     {{822, 223},
      {{"Command1", {612, 168, 97, 37}},
       {"Command11", {516, 168, 73, 37}},
       {"ProgressBar1", {612, 120, 205, 28}},
       {"Frame1", {0, 0, 601, 217}},
       {"Frame2", {300, 0, 1, 217}},
       {"Label7", {312, 180, 145, 25}},
       {"Label11", {612, 12, 157, 19}},
       {"Picture1", {768, 12, 48, 48}}},
      -17,
      -16}},
};

// Throws rather than falling back on another density, whose figures would fail every comparison
// without saying why.
const Documented& DocumentedAt(int dpi) {
    const auto found = kDocumented.find(dpi);
    if (found == kDocumented.end())
        throw std::runtime_error("no sizes worked out for " + std::to_string(dpi) + " dpi");
    return found->second;
}

// The switch names each kind and has no default, so a compiler that warns of unhandled enumerators
// points here when a kind is added. Labels, pictures and frames share one window class and are
// told apart by their style bits.
const wchar_t* ExpectedClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::Button:
        return L"Button";
    case ControlKind::ProgressBar:
        return L"msctls_progress32";
    case ControlKind::Label:
    case ControlKind::PictureBox:
    case ControlKind::Frame:
        break;
    }
    return L"Static";
}

// A control that was never given a font answers with null; GetObjectW then fails and the zeroed
// LOGFONTW comes back, with an empty face name. The font handle stays the control's and is not
// deleted here.
LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    ::GetObjectW(handle, sizeof font, &font);
    return font;
}

// What the system makes of a font: the face it really draws and its metrics.
struct RealizedFont {
    std::wstring face;
    TEXTMETRICW metrics;
};

// The font mapper may put another face in place of the one asked for, and that shows only once the
// font is selected into a device context. The previous font is selected back before the context is
// released.
RealizedFont Realize(HWND window, HFONT font) {
    const HDC context = ::GetDC(window);
    const HGDIOBJ previous = ::SelectObject(context, font);
    RealizedFont realized{std::wstring(LF_FACESIZE, L'\0'), {}};
    // GetTextFaceW counts the terminating null it writes, so one is taken off; left in, it would
    // make the face unequal to the same name as a literal.
    realized.face.resize(
        static_cast<std::size_t>(::GetTextFaceW(context, LF_FACESIZE, realized.face.data()) - 1));
    ::GetTextMetricsW(context, &realized.metrics);
    ::SelectObject(context, previous);
    ::ReleaseDC(window, context);
    return realized;
}

// Measures in the control's own font, in pixels. A context from GetDC starts with the system font,
// so without the selection the widths would be those of another face.
SIZE TextSize(HWND control, const std::wstring& text) {
    const HDC context = ::GetDC(control);
    const HGDIOBJ previous =
        ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(context, previous);
    ::ReleaseDC(control, context);
    return size;
}

// GetTextExtentPoint32W measures an ampersand like any other character, while a button shows it
// only as an underline, so it must go before a caption is measured.
std::wstring WithoutAccessKeyMark(std::wstring caption) {
    std::erase(caption, L'&');
    return caption;
}

LONG_PTR StyleOf(HWND window) {
    return ::GetWindowLongPtrW(window, GWL_STYLE);
}

TEST(Form1WindowTest, runsAtTheDpiAndInTheLookOfItsWinePrefix) {
    const std::string dpi = PrefixSetting("QUORVALE_TEST_DPI");
    const std::string look = PrefixSetting("QUORVALE_TEST_LOOK");
    if (dpi.empty() || look.empty())
        GTEST_SKIP()
            << "QUORVALE_TEST_DPI and QUORVALE_TEST_LOOK do not say how the wine prefix is";
    const WindowUnderTest window;
    EXPECT_EQ(window.form->dpi(), std::stoi(dpi));
    // Each look other than "styled" expects the window without a theme.
    EXPECT_EQ(::IsAppThemed() != FALSE, look == "styled");
}

TEST(Form1WindowTest, hasItsTitleAFixedSingleBorderAndItsClientSize) {
    const WindowUnderTest window;
    const HWND form = window.form->handle();
    EXPECT_EQ(TextOf(form), L"Quorvale");
    const LONG_PTR style = StyleOf(form);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a test for
    // nonzero would pass with a border alone.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_TRUE(::IsWindowVisible(form));

    RECT client{};
    ::GetClientRect(form, &client);
    const SIZE documented = DocumentedAt(window.form->dpi()).client;
    EXPECT_EQ(client.right, documented.cx);
    EXPECT_EQ(client.bottom, documented.cy);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. This
    // second pair ties the window to the design's twips, the first to the figures worked out by
    // hand.
    EXPECT_EQ(client.right, PixelsFromTwips(kForm1Width, window.form->dpi()));
    EXPECT_EQ(client.bottom, PixelsFromTwips(kForm1Height, window.form->dpi()));

    EXPECT_NE(::GetClassLongPtrW(form, GCLP_HICON), 0);
    EXPECT_NE(::GetClassLongPtrW(form, GCLP_HICONSM), 0);
}

// Nowhere on its border does the window offer to be resized.
TEST(Form1WindowTest, hasNoBorderToResizeItBy) {
    const WindowUnderTest window;
    const HWND form = window.form->handle();
    RECT outer{};
    ::GetWindowRect(form, &outer);
    const LONG middleX = (outer.left + outer.right) / 2;
    const LONG middleY = (outer.top + outer.bottom) / 2;
    // Screen coordinates, as WM_NCHITTEST takes them. The right and bottom edges are exclusive, so
    // the last pixel on the border is one less.
    for (const POINT edge :
         {POINT{outer.left, middleY}, POINT{outer.right - 1, middleY},
          POINT{middleX, outer.bottom - 1}, POINT{outer.right - 1, outer.bottom - 1},
          POINT{outer.left, outer.top}}) {
        const LRESULT hit = ::SendMessageW(form, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
        // The hit codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the four sides and
        // four corners that start a resize.
        EXPECT_FALSE(hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            << "at " << edge.x << "," << edge.y << ": " << hit;
    }
}

TEST(Form1WindowTest, opensCentredOnTheWholeScreenByItsOuterSize) {
    const WindowUnderTest window;
    RECT outer{};
    ::GetWindowRect(window.form->handle(), &outer);
    // These metrics cover the whole primary screen, task bar included, unlike the work area. With
    // 1024 pixels across and an outer width of 555, the left edge belongs at 234.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // An edge on a half pixel goes to the pixel before it.
    EXPECT_EQ(outer.left, (screenWidth - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (screenHeight - (outer.bottom - outer.top)) / 2);
}

TEST(Form1WindowTest, minimizedAndRestoredKeepsItsPlaceAndSize) {
    const WindowUnderTest window;
    const HWND form = window.form->handle();
    RECT before{};
    ::GetWindowRect(form, &before);

    ::SendMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // SendMessageW returns once the command itself is handled; messages it left in the queue are
    // worked off before the state is read.
    window.processMessages();
    EXPECT_TRUE(::IsIconic(form));
    ::SendMessageW(form, WM_SYSCOMMAND, SC_RESTORE, 0);
    window.processMessages();

    RECT after{};
    ::GetWindowRect(form, &after);
    EXPECT_FALSE(::IsIconic(form));
    EXPECT_EQ(FromRect(after), FromRect(before));
}

TEST(Form1WindowTest, everyControlStandsWhereItsRowSays) {
    const WindowUnderTest window;
    const int dpi = window.form->dpi();
    const Documented& documented = DocumentedAt(dpi);
    const auto layout = Form1Layout();
    // The row number matters as well as the row: a control's id is kFirstControlId plus its place
    // in the layout, so reordering the layout renumbers the controls.
    for (std::size_t row = 0; row < layout.size(); ++row) {
        const ControlLayout& control = layout[row];
        SCOPED_TRACE(control.name);
        const HWND widget = window.control(control.name);
        EXPECT_EQ(::GetParent(widget), window.form->handle());
        EXPECT_EQ(::GetDlgCtrlID(widget), Form1::kFirstControlId + static_cast<int>(row));
        EXPECT_EQ(ClassOf(widget), ExpectedClass(control.kind));
        EXPECT_TRUE(::IsWindowVisible(widget));
        EXPECT_TRUE(::IsWindowEnabled(widget));

        const PixelRect place = FromRect(PlaceOf(widget));
        PixelRect expected = PlaceInWindow(control, dpi);
        // A control sized to its text takes only its width from the measured text; its corner and
        // height still come from the layout.
        if (control.sizing == Sizing::ToText)
            expected.width = TextSize(widget, TextOf(widget)).cx;
        EXPECT_EQ(place, expected);
        if (const auto found = documented.controls.find(control.name);
            found != documented.controls.end()) {
            EXPECT_EQ(place, found->second);
        }

        // Progress bars, pictures and frames must carry no window text, whatever caption their row
        // holds.
        const bool takesText =
            control.kind == ControlKind::Button || control.kind == ControlKind::Label;
        EXPECT_EQ(TextOf(widget), takesText ? Widen(control.caption) : L"");
    }
}

// The child windows stand as the window model stacks them, topmost first: the buttons in tab
// order, then each other control above the container that holds it.
TEST(Form1WindowTest, controlsStandInTheModelsStackingOrder) {
    const WindowUnderTest window;
    std::vector<std::string> stacked;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the names are gathered
    // from top to bottom. Children without a designer name are passed over.
    for (HWND child = ::GetWindow(window.form->handle(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (std::string name = DesignerNameOf(*window.form, child); !name.empty())
            stacked.push_back(std::move(name));
    }
    EXPECT_EQ(stacked, NamesOf(StackingOrder()));
}

TEST(Form1WindowTest, onlyTheButtonsAreTabStopsAndCommand1IsTheDefaultButton) {
    const WindowUnderTest window;
    for (const ControlLayout& control : Form1Layout()) {
        SCOPED_TRACE(control.name);
        const LONG_PTR style = StyleOf(window.control(control.name));
        const bool button = control.kind == ControlKind::Button;
        EXPECT_EQ((style & WS_TABSTOP) != 0, button);
        if (button) {
            // The button type is a number in the low style bits, not a set of flags, so it is
            // masked out and compared as a whole.
            EXPECT_EQ(style & BS_TYPEMASK,
                      control.role == ButtonRole::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        }
    }
    const LRESULT defaultId = ::SendMessageW(window.form->handle(), DM_GETDEFID, 0, 0);
    // The low word is a control id only when the high word says that there is a default button.
    EXPECT_EQ(HIWORD(defaultId), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defaultId), ::GetDlgCtrlID(window.control("Command1")));
}

TEST(Form1WindowTest, labelsAreTransparentTextWithNoAccessKeys) {
    const WindowUnderTest window;
    const HDC context = ::GetDC(window.form->handle());
    for (const ControlLayout& control : Form1Layout()) {
        if (control.kind != ControlKind::Label)
            continue;
        SCOPED_TRACE(control.name);
        const HWND label = window.control(control.name);
        EXPECT_EQ(StyleOf(label) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
        EXPECT_NE(StyleOf(label) & SS_NOPREFIX, 0);
        // What the label is given to paint its background with: nothing.
        const LRESULT brush =
            ::SendMessageW(window.form->handle(), WM_CTLCOLORSTATIC,
                           reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(label));
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), ::GetStockObject(NULL_BRUSH));
        // The null brush leaves what lies behind the label, but the text would still fill its own
        // background if the mode were opaque, so both are needed.
        EXPECT_EQ(::GetBkMode(context), TRANSPARENT);
    }
    ::ReleaseDC(window.form->handle(), context);
}

TEST(Form1WindowTest, boldCaptionsAreMsSansSerif8Point25AndTheRestTheDialogFont) {
    const WindowUnderTest window;
    const Documented& documented = DocumentedAt(window.form->dpi());
    for (const ControlLayout& control : Form1Layout()) {
        if (control.kind != ControlKind::Button && control.kind != ControlKind::Label)
            continue; // no text to draw
        SCOPED_TRACE(control.name);
        const LOGFONTW font = FontOf(window.control(control.name));
        const bool bold = control.font == ControlFont::Bold;
        // MS Shell Dlg is a name the system maps to a real face, so what is drawn can't be checked
        // against a literal; further down it is compared with the face of DEFAULT_GUI_FONT.
        EXPECT_EQ(std::wstring(font.lfFaceName), bold ? L"MS Sans Serif" : L"MS Shell Dlg");
        EXPECT_EQ(font.lfHeight, bold ? documented.boldHeight : documented.dialogHeight);
        EXPECT_EQ(font.lfWeight, bold ? FW_BOLD : FW_NORMAL);
        EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
        if (bold) {
            EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
        }
    }

    // What the system draws them with: MS Sans Serif in bold, and for the rest the face it
    // gives its own standard dialog font.
    const HWND label = window.control("Label1");
    const RealizedFont bold =
        Realize(label, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    EXPECT_EQ(bold.face, L"MS Sans Serif");
    EXPECT_GE(bold.metrics.tmWeight, FW_BOLD);
    const HWND button = window.control("Command1");
    const RealizedFont regular =
        Realize(button, reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)));
    const RealizedFont system =
        Realize(button, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(regular.face, system.face);
    EXPECT_LT(regular.metrics.tmWeight, FW_BOLD);
}

TEST(Form1WindowTest, everyCaptionFitsItsControlInTheFontShown) {
    const WindowUnderTest window;
    for (const ControlLayout& control : Form1Layout()) {
        if (std::string_view(control.caption).empty())
            continue;
        SCOPED_TRACE(control.name);
        const HWND widget = window.control(control.name);
        const SIZE text = TextSize(widget, WithoutAccessKeyMark(TextOf(widget)));
        const PixelRect place = FromRect(PlaceOf(widget));
        EXPECT_LE(text.cx, place.width);
        // A control 13 pixels high so takes a line of up to 15.
        EXPECT_LE(text.cy, place.height + 2) << "one line, at most a pixel over at either edge";
    }
}

// 480 twips: 32 pixels at 96 dpi and 48 at 144, each drawn from an image of its own size.
TEST(Form1WindowTest, pictureShowsTheProgramIconAtTheSizeItsTwipsAskFor) {
    const WindowUnderTest window;
    const int size = DocumentedAt(window.form->dpi()).controls.at("Picture1").width;
    const HWND picture = window.control("Picture1");
    EXPECT_EQ(StyleOf(picture) & SS_TYPEMASK, SS_ICON);
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(picture, STM_GETICON, 0, 0));
    ASSERT_NE(icon, nullptr);
    // GetIconInfo makes new copies of both bitmaps, which the caller must delete. The icon itself
    // stays with the control and is not destroyed.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP colour{};
    ::GetObjectW(info.hbmColor, sizeof colour, &colour);
    // The bitmap has the icon's real size, so a 32 pixel image merely stretched to 48 would fail
    // here.
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    EXPECT_EQ(size, PixelsFromTwips(480, window.form->dpi()));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

TEST(Form1WindowTest, progressBarIsHorizontalFrom0To100AndOpensAt0) {
    const WindowUnderTest window;
    const HWND bar = window.control("ProgressBar1");
    // TRUE asks for the low limit of the range and FALSE for the high one.
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(StyleOf(bar) & PBS_VERTICAL, 0);
}

// Frame2 is a frame one pixel wide: a line over the whole height of Frame1, in a colour of its
// own on the window's background.
TEST(Form1WindowTest, dividerShowsAsAThinVerticalLineOverTheSlotGrid) {
    const WindowUnderTest window;
    const HWND divider = window.control("Frame2");
    EXPECT_EQ(StyleOf(divider) & SS_TYPEMASK, SS_GRAYFRAME);
    const PixelRect place = FromRect(PlaceOf(divider));
    EXPECT_EQ(place.width, 1);
    EXPECT_EQ(place.height, FromRect(PlaceOf(window.control("Frame1"))).height);

    const HDC context = ::GetDC(window.form->handle());
    // Places are relative to the form's client area, as is this context, so they serve as they
    // are. The background is sampled five pixels right of the line at half its height: at 96 dpi
    // at 205,72.
    const COLORREF background = ::GetPixel(context, place.left + 5, place.top + place.height / 2);
    int lineRows = 0;
    for (int y = place.top; y < place.top + place.height; ++y) {
        if (::GetPixel(context, place.left, y) != background)
            ++lineRows;
    }
    ::ReleaseDC(window.form->handle(), context);
    // Each row must differ from the background, so a single gap in the line fails: 145 rows at 96
    // dpi.
    EXPECT_EQ(lineRows, place.height);
}

} // namespace
} // namespace quorvale
