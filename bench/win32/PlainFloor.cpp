// The floor of a window of Quorvale's design: its 39 controls created plainly from the same
// layout table, with the same fonts, the icon in the title bar and the picture, the progress bar,
// the dialog manager, and (from the build) the same manifest and version block. No centring, no
// services, no transfers, no exceptions: what is left is what any window of this kind pays, and
// bench/run holds Quorvale.exe against it under wine.

#include "app/Form1Layout.h"
#include "app/Twips.h"

#include <string_view>
// The common controls' header needs the Windows types before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace {

using quorvale::ControlKind;
using quorvale::ControlLayout;

// With no sizing border or maximize box the client area keeps the size the layout needs, and with
// no WS_VISIBLE the window stays hidden until its controls exist.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Ids count up from here in table order, clear of IDOK (1) and IDCANCEL (2), which the dialog
// manager sends for Enter and Escape.
constexpr int kFirstId = 100;
constexpr int kIconId = 1;
constexpr int kIconSize = 32;

HFONT CreateCaptionFont(const wchar_t* face, int hundredthsOfPoint, LONG weight, BYTE charset,
                        int dpi) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading. At 96 dpi, 825
    // hundredths of a point give 825 * 96 / 7200 = 11 pixels, and 800 give 10.67, which MulDiv
    // also rounds to 11.
    font.lfHeight = -::MulDiv(hundredthsOfPoint, dpi, 72 * 100);
    font.lfWeight = weight;
    font.lfCharSet = charset;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return ::CreateFontIndirectW(&font);
}

// `sharing` is LR_SHARED for an icon that the system keeps and hands out again, or 0 for a copy of
// the caller's own.
HICON LoadProgramIcon(HINSTANCE instance, int size, UINT sharing) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, size,
                                           size, LR_DEFAULTCOLOR | sharing));
}

// Every container in the table but the window itself stands at its top-left corner, as Frame1
// does; the floor takes the same offset from the table rather than assuming it.
POINT OriginOf(const ControlLayout& control, int dpi) {
    // All controls are children of the window itself, so a place measured from a frame needs the
    // frame's offset added. Only one level is looked up: the offset of the container's own
    // container is not added.
    for (const ControlLayout& container : quorvale::Form1Layout())
        if (std::string_view(container.name) == control.container)
            return {quorvale::PixelsFromTwips(container.place.left, dpi),
                    quorvale::PixelsFromTwips(container.place.top, dpi)};
    return {0, 0};
}

const wchar_t* ClassOf(const ControlLayout& control, DWORD& style) {
    // Overwrites whatever the caller passed. WS_GROUP on every control makes each a group of its
    // own, so the arrow keys do not move the focus from one button to the next; WS_CLIPSIBLINGS
    // keeps overlapping siblings from painting over each other.
    style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP;
    switch (control.kind) {
    case ControlKind::Label:
        // Keeps a caption on one line and shows an ampersand as itself instead of underlining the
        // next letter.
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        return WC_STATICW;
    case ControlKind::PictureBox:
        style |= SS_ICON;
        return WC_STATICW;
    case ControlKind::ProgressBar:
        return PROGRESS_CLASSW;
    case ControlKind::Button:
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        return WC_BUTTONW;
    case ControlKind::Frame:
        style |= SS_GRAYFRAME;
        return WC_STATICW;
    }
    return WC_STATICW;
}

int TextWidth(HFONT font, const wchar_t* text) {
    // Text is measured in the font selected into the device context, so the font goes in first,
    // and the previous one is put back before the context is released.
    const HDC screen = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text, ::lstrlenW(text), &size);
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
    return size.cx;
}

void CreateControls(HWND window, HINSTANCE instance, int dpi, HFONT windowFont, HFONT boldFont) {
    int id = kFirstId;
    // The dialog manager tabs through children in the order of their creation, so the table's
    // order is also the Tab order.
    for (const ControlLayout& control : quorvale::Form1Layout()) {
        DWORD style = 0;
        const wchar_t* className = ClassOf(control, style);
        // The converted caption must fit in 64 UTF-16 units, terminator included.
        wchar_t caption[64] = L"";
        ::MultiByteToWideChar(CP_UTF8, 0, control.caption, -1, caption, 64);
        // WM_SETFONT does not hand the font over: both fonts are shared by many controls and must
        // outlive them.
        const HFONT font = control.font == quorvale::ControlFont::Bold ? boldFont : windowFont;
        const POINT origin = OriginOf(control, dpi);
        const int width = control.sizing == quorvale::Sizing::ToText
                              ? TextWidth(font, caption)
                              : quorvale::PixelsFromTwips(control.place.width, dpi);
        const HWND created = ::CreateWindowExW(
            0, className, caption, style,
            origin.x + quorvale::PixelsFromTwips(control.place.left, dpi),
            origin.y + quorvale::PixelsFromTwips(control.place.top, dpi), width,
            quorvale::PixelsFromTwips(control.place.height, dpi), window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        ::SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (control.kind == ControlKind::ProgressBar)
            ::SendMessageW(created, PBM_SETRANGE32, 0, 100);
        if (control.kind == ControlKind::PictureBox)
            ::SendMessageW(created, STM_SETICON,
                           reinterpret_cast<WPARAM>(LoadProgramIcon(instance, kIconSize, 0)), 0);
    }
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // DefDlgProcW would turn the close into a Cancel command, which nothing here answers, so the
    // window is destroyed directly.
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefDlgProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showMode) {
    // Registers the progress bar's class, without which CreateControls could not create that
    // control.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorProc;
    // DefDlgProcW keeps its state, such as the focus to restore, in these extra window bytes.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadProgramIcon(instance, ::GetSystemMetrics(SM_CXICON), LR_SHARED);
    windowClass.hIconSm = LoadProgramIcon(instance, ::GetSystemMetrics(SM_CXSMICON), LR_SHARED);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"PlainFloor";
    ::RegisterClassExW(&windowClass);

    // Starts as the client area; the adjustment moves left and top below zero, so the outer size
    // is taken from the differences.
    RECT outer{0, 0, quorvale::PixelsFromTwips(quorvale::kForm1Width, dpi),
               quorvale::PixelsFromTwips(quorvale::kForm1Height, dpi)};
    ::AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    const HWND window = ::CreateWindowExW(
        0, windowClass.lpszClassName, L"Plain floor", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    CreateControls(window, instance, dpi,
                   CreateCaptionFont(L"MS Shell Dlg", 800, FW_NORMAL, DEFAULT_CHARSET, dpi),
                   CreateCaptionFont(L"MS Sans Serif", 825, FW_BOLD, ANSI_CHARSET, dpi));
    ::ShowWindow(window, showMode);
    ::UpdateWindow(window);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A message handled here has already been translated and dispatched, so passing it on
        // would process it twice.
        if (::IsDialogMessageW(window, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
