#include "app/win32/Form1.h"

#include "app/BoxLook.h"
#include "app/Form1Controls.h"
#include "app/RestoreHint.h"
#include "app/win32/AccessibleControl.h"
#include "app/win32/CenterForm.h"
#include "app/win32/DateTime.h"
#include "app/win32/MessageBoxes.h"
#include "platform/TextWindows.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <functional>
#include <iterator>
#include <oleacc.h>
#include <stdexcept>

namespace quorvale {
namespace {

const wchar_t* const kClassName = L"QuorvaleForm1";
// Fixed single border: the window menu, minimize and close, no sizing frame and no maximize.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
// The program's icon in its resources, which has an image for each size the picture box takes.
constexpr int kIconId = 1;

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::runtime_error(std::string(what) + " (Windows error " +
                             std::to_string(::GetLastError()) + ")");
}

int SystemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

// A font of `hundredthsOfPoint` at `dpi`, rounded to whole pixels as Windows rounds point sizes.
HFONT CreateCaptionFont(const wchar_t* face, int hundredthsOfPoint, LONG weight, BYTE charset,
                        int dpi) {
    LOGFONTW font{};
    font.lfHeight = -::MulDiv(hundredthsOfPoint, dpi, 72 * 100);
    font.lfWeight = weight;
    font.lfCharSet = charset;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return ::CreateFontIndirectW(&font);
}

// "MS Shell Dlg" is the name under which Windows gives its standard dialog font.
HFONT CreateDialogFont(int dpi) {
    return CreateCaptionFont(L"MS Shell Dlg", 800, FW_NORMAL, DEFAULT_CHARSET, dpi);
}

HFONT CreateBoldFont(int dpi) {
    return CreateCaptionFont(L"MS Sans Serif", 825, FW_BOLD, ANSI_CHARSET, dpi);
}

// A shared icon is loaded once and then given whatever size is asked for next; the picture's own
// copy is not shared, so that it keeps its size whatever size the window's icon has.
HICON LoadProgramIcon(HINSTANCE instance, int size, UINT sharing) {
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, size,
                                           size, LR_DEFAULTCOLOR | sharing));
}

struct WindowKind {
    const wchar_t* className;
    DWORD style;
};

// Only the buttons are tab stops. Each control is a group of its own, so that the arrow keys,
// which walk a group, leave the focus where it is.
WindowKind KindOf(const ControlLayout& control) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP;
    switch (control.kind) {
    case ControlKind::Label:
        return {WC_STATICW, kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX};
    case ControlKind::PictureBox:
        return {WC_STATICW, kChild | SS_ICON};
    case ControlKind::ProgressBar:
        return {PROGRESS_CLASSW, kChild};
    case ControlKind::Button:
        return {WC_BUTTONW,
                kChild | WS_TABSTOP |
                    (control.role == ButtonRole::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)};
    case ControlKind::Frame:
        // A plain frame in the shadow tone; one pixel wide, only a vertical line shows.
        return {WC_STATICW, kChild | SS_GRAYFRAME};
    }
    return {WC_STATICW, kChild};
}

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
    const HDC context = ::GetDC(control);
    const HGDIOBJ previous = ::SelectObject(context, font);
    SIZE size{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(context, previous);
    ::ReleaseDC(control, context);
    return size.cx;
}

// What a control tells of its slot when the pointer rests on it and to a screen reader, read
// through `system` each time it is asked; "" for a control that tells nothing.
std::wstring HintOf(const ControlLayout& control, System& system) {
    const std::optional<CharacterSlot> slot = HintedSlot(control);
    return slot ? Widen(RestoreHint(*slot, system, SystemDateTime)) : std::wstring();
}

// The role Active Accessibility tells for the window model's; 0 leaves the system's own.
long RoleOf(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::OfItsKind:
        return 0;
    case AccessibleRole::Grouping:
        return ROLE_SYSTEM_GROUPING;
    case AccessibleRole::Separator:
        return ROLE_SYSTEM_SEPARATOR;
    }
    return 0;
}

// The bar's value as Windows' own object for a bar tells it, from "0%" to "100%"; told here too,
// since wine's tells none.
std::wstring BarValue(HWND bar) {
    PBRANGE range{};
    ::SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    const auto position = static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
    const int span = range.iHigh - range.iLow;
    return std::to_wstring(span > 0 ? ::MulDiv(position - range.iLow, 100, span) : 0) + L'%';
}

// The controls of `window` that `container` (the window's own name or a frame's) holds, in the
// order the window model reads them. A control not made yet is left out, so that a reader that
// asks while the window is being made is told of those made so far.
std::vector<HWND> ControlsIn(HWND window, std::string_view container) {
    std::vector<HWND> controls;
    for (std::size_t row : ReadingOrder(container)) {
        if (const HWND control = ::GetDlgItem(window, Form1::idOfRow(row)))
            controls.push_back(control);
    }
    return controls;
}

// Where a control of `window` stands in the tree a screen reader walks: in the control that holds
// it in the window model, or the window itself, among the others held there, and holding those
// it holds. Every control is a child window of the window itself, which stacks them otherwise.
AccessiblePlace AccessiblePlaceOf(HWND window, const ControlLayout& control) {
    const std::optional<std::size_t> container = RowOf(control.container);
    return {container ? ::GetDlgItem(window, Form1::idOfRow(*container)) : window,
            ControlsIn(window, control.container), ControlsIn(window, control.name)};
}

bool AsksForClientObject(LPARAM lParam) {
    return static_cast<LONG>(lParam) == OBJID_CLIENT;
}

// The control's client object for Active Accessibility, as the window model tells it: a slot
// button named with its slot and described by its hint, read through `system`, the bar named and
// at its value, a frame in its role, and each in its place. Zero, which leaves the system's own
// object, for any other object.
LRESULT AccessibleObjectOf(HWND control, const ControlLayout& layout, System& system, WPARAM wParam,
                           LPARAM lParam) {
    if (!AsksForClientObject(lParam))
        return 0;
    std::function<std::wstring()> value;
    if (layout.kind == ControlKind::ProgressBar)
        value = [control] { return BarValue(control); };
    const std::string name = AccessibleName(layout);
    return AnswerAccessibleObject(control, wParam,
                                  {Widen(name),
                                   [&layout, &system] { return HintOf(layout, system); },
                                   std::move(value), RoleOf(AccessibleRoleOf(layout))},
                                  AccessiblePlaceOf(::GetParent(control), layout));
}

// Answers Active Accessibility for a control; `row` is the control's row in the table, `system`
// the window's, which a hint reads through. Nothing leaves it: what fails leaves the system's own
// object.
LRESULT CALLBACK AccessibleProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR row, DWORD_PTR system) noexcept {
    try {
        if (message == WM_GETOBJECT) {
            if (const LRESULT object =
                    AccessibleObjectOf(control, Form1Layout()[row],
                                       *reinterpret_cast<System*>(system), wParam, lParam))
                return object;
        }
    } catch (...) {
    }
    return ::DefSubclassProc(control, message, wParam, lParam);
}

// A button that takes the focus otherwise than by Tab, by a click above all, becomes the default
// button while it holds it, as one reached by Tab does, so that Enter clicks it. It answers
// Active Accessibility as every control does.
LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR row, DWORD_PTR system) noexcept {
    const LRESULT result = AccessibleProcedure(button, message, wParam, lParam, row, system);
    if (message == WM_SETFOCUS)
        ::SendMessageW(::GetParent(button), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    return result;
}

void Resize(HWND control, int width, int height) {
    ::SetWindowPos(control, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Keys and clicks that waited while a transfer held the window would go to a box's own loop as
// soon as it opens: a Return or a Space typed meanwhile would close the report unread. So a box
// takes only the input that comes once it is there.
void DropWaitingInput() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

// Painted is not yet shown, and the pause after a step of a transfer looks at no message. Windows
// may still hold drawing calls in the thread's batch, which GdiFlush hands on. Wine puts its
// windows' surfaces on the X screen only when the thread looks for a message and finds none (or
// once 50 ms have passed since it last did, which the first step after a click has not): so it
// looks for one that never comes, which takes no message, handles only what other threads send,
// and leaves every click and key waiting.
void ShowWhatIsPainted() {
    ::GdiFlush();
    constexpr UINT kNeverPosted = WM_APP + 0x3FFF;
    MSG none{};
    ::PeekMessageW(&none, nullptr, kNeverPosted, kNeverPosted, PM_NOREMOVE);
}

UINT StyleOf(BoxLook look) {
    return (look.icon == BoxIcon::Warning ? MB_ICONWARNING : MB_ICONHAND) |
           (look.buttons == BoxButtons::OkCancel ? MB_OKCANCEL : MB_OK);
}

} // namespace

Form1::Form1(MessageBoxes& boxes, System& system)
    : dpi_(SystemDpi())
    , windowFont_(CreateDialogFont(dpi_))
    , boldFont_(CreateBoldFont(dpi_))
    , boxes_(boxes)
    , system_(system)
    , clicks_(system, *this) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    registerClass(instance);
    RECT outer{0, 0, PixelsFromTwips(kForm1Width, dpi_), PixelsFromTwips(kForm1Height, dpi_)};
    ::AdjustWindowRectEx(&outer, kWindowStyle, FALSE, kWindowExStyle);
    ::CreateWindowExW(kWindowExStyle, kClassName, Widen(kProgramTitle).c_str(), kWindowStyle,
                      CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                      outer.bottom - outer.top, nullptr, nullptr, instance, this);
    if (window_ == nullptr)
        ThrowLastError("Quorvale cannot open its window");
    try {
        createControls(instance);
    } catch (...) {
        // No destructor runs for a window that failed to be made: the window goes here, and
        // first lets go of this object, so that no later message reaches it and its going asks
        // no quit, which would close the box that tells the failure before it is seen.
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
        throw;
    }
    ::SendMessageW(window_, DM_SETDEFID, static_cast<WPARAM>(idOfRow(DefaultButtonRow())), 0);
    load();
}

Form1::~Form1() {
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

HWND Form1::control(std::string_view name) const {
    const std::optional<std::size_t> row = RowOf(name);
    return row && *row < controls_.size() ? controls_[*row] : nullptr;
}

void Form1::show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    // The first button in tab order, Command1.
    ::SendMessageW(window_, WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(::GetNextDlgTabItem(window_, nullptr, FALSE)), TRUE);
    ::UpdateWindow(window_);
}

void Form1::dispatch(MSG& message) {
    // A letter typed without Alt goes to its control and no further: only Alt makes it an access
    // key, whereas the dialog manager would take a bare letter for one too.
    if (message.message != WM_CHAR && window_ != nullptr && ::IsDialogMessageW(window_, &message))
        return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

int Form1::run() {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        dispatch(message);
    return static_cast<int>(message.wParam);
}

// The class of a dialog box of the program's own: DLGWINDOWEXTRA and DefDlgProcW make the dialog
// manager keep the default button, the focus across activations and the tab order.
void Form1::registerClass(HINSTANCE instance) {
    static const bool registered = [instance] {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = procedure;
        form.cbWndExtra = DLGWINDOWEXTRA;
        form.hInstance = instance;
        form.hIcon = LoadProgramIcon(instance, ::GetSystemMetrics(SM_CXICON), LR_SHARED);
        form.hIconSm = LoadProgramIcon(instance, ::GetSystemMetrics(SM_CXSMICON), LR_SHARED);
        form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = kClassName;
        return ::RegisterClassExW(&form) != 0;
    }();
    if (!registered)
        ThrowLastError("Quorvale cannot register its window");
}

void Form1::createControls(HINSTANCE instance) {
    // Each child window comes below those made before it, so they are made topmost first: the
    // buttons in tab order, which is the order the dialog manager's Tab walks, then each other
    // control above the container that holds it. Restacking them afterwards would cost a message
    // round for each.
    const auto layout = Form1Layout();
    controls_.resize(layout.size());
    for (std::size_t row : StackingOrder())
        controls_[row] = createControl(layout[row], row, instance);
    createHints(instance);
}

// A tooltip for each control with a hint, shown when the pointer rests on it and never on focus.
// Its text is asked for each time it is shown (TTN_GETDISPINFOW), so nothing is kept and nothing
// runs while no pointer rests there.
void Form1::createHints(HINSTANCE instance) {
    hints_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
    if (hints_ == nullptr)
        ThrowLastError("Quorvale cannot create its tooltips");
    const auto layout = Form1Layout();
    for (std::size_t row = 0; row < layout.size(); ++row) {
        if (!HintedSlot(layout[row]))
            continue;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(controls_[row]);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        if (!::SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
            ThrowLastError("Quorvale cannot create its tooltips");
    }
}

// The text of the tooltip about to be shown, in the buffer that the notification brings.
void Form1::tellHint(NMTTDISPINFOW& hint) const {
    const auto control = reinterpret_cast<HWND>(hint.hdr.idFrom);
    const auto found = std::ranges::find(controls_, control);
    if (found == controls_.end())
        return;
    const std::wstring text =
        HintOf(Form1Layout()[static_cast<std::size_t>(found - controls_.begin())], system_);
    ::lstrcpynW(hint.szText, text.c_str(), static_cast<int>(std::size(hint.szText)));
    hint.lpszText = hint.szText;
}

HWND Form1::createControl(const ControlLayout& control, std::size_t row, HINSTANCE instance) {
    const WindowKind kind = KindOf(control);
    const PixelRect pixels = PlaceInWindow(control, dpi_);
    const RECT place{pixels.left, pixels.top, pixels.left + pixels.width,
                     pixels.top + pixels.height};
    const std::wstring caption = Widen(control.caption);
    const HWND created = ::CreateWindowExW(
        0, kind.className, caption.c_str(), kind.style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOfRow(row))), instance, nullptr);
    if (created == nullptr)
        ThrowLastError("Quorvale cannot create its controls");
    const HFONT font = control.font == ControlFont::Bold ? boldFont_.get() : windowFont_.get();
    ::SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    if (control.kind == ControlKind::ProgressBar) {
        ::SendMessageW(created, PBM_SETRANGE32, 0, 100);
        ::SendMessageW(created, PBM_SETPOS, 0, 0);
    }
    ::SetWindowSubclass(created,
                        control.kind == ControlKind::Button ? ButtonProcedure : AccessibleProcedure,
                        row, reinterpret_cast<DWORD_PTR>(&system_));
    if (control.kind == ControlKind::PictureBox) {
        // The icon's image for the size the twips of its place ask for at this DPI.
        picture_.reset(LoadProgramIcon(instance, pixels.width, 0));
        ::SendMessageW(created, STM_SETICON, reinterpret_cast<WPARAM>(picture_.get()), 0);
    }
    switch (control.sizing) {
    case Sizing::Fixed:
        break;
    case Sizing::ToText:
        Resize(created, TextWidth(created, font, caption), place.bottom - place.top);
        break;
    case Sizing::ToPicture:
        Resize(created, pixels.width, pixels.height);
        break;
    }
    return created;
}

int Form1::idOfRow(std::size_t row) {
    return kFirstControlId + static_cast<int>(row);
}

void Form1::click(int id) {
    // Esc reaches the window as IDCANCEL, whichever control has the focus.
    const std::size_t row =
        id == IDCANCEL ? CancelButtonRow() : static_cast<std::size_t>(id - kFirstControlId);
    if (row < Form1Layout().size())
        clicks_.click(Form1Layout()[row]);
}

// The Load event: the window is centred before it is first shown, so it never moves in sight.
void Form1::load() {
    CenterForm(window_, dpi_);
}

LRESULT CALLBACK Form1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created =
            static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return ::DefDlgProcW(window, message, wParam, lParam);
    // Nothing may cross the system's code that called the procedure: an exception there is lost,
    // or ends the program, as the system sees fit. A message whose handling failed counts as
    // handled, and the window goes on.
    LRESULT result = 0;
    try {
        result = form->handle(message, wParam, lParam);
    } catch (...) {
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
    }
    return result;
}

LRESULT Form1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            click(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
            tellHint(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
            return 0;
        }
        break;
    case WM_GETOBJECT:
        // The window's client object holds its controls as the window model reads them.
        if (AsksForClientObject(lParam)) {
            if (const LRESULT object = AnswerAccessibleObject(
                    window_, wParam, {}, {nullptr, {}, ControlsIn(window_, kForm1Name)}))
                return object;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // The labels, the picture and the frames show the window's background through them.
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    case WM_CLOSE:
        // Closing ends the program with no question; the dialog manager would take it for Esc.
        ::DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefDlgProcW(window_, message, wParam, lParam);
}

Answer Form1::showBox(const Box& box) {
    DropWaitingInput();
    const int answer =
        boxes_.show(window_, {Widen(box.text), Widen(box.title), StyleOf(LookOf(box.kind))});
    return answer == IDOK ? Answer::Ok : Answer::Cancel;
}

void Form1::showProgress(float value) {
    const HWND bar = control("ProgressBar1");
    const int position = static_cast<int>(std::lround(value));
    const auto top = static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    // A themed bar glides up to a higher position over the next moments, but drops to a lower one
    // at once; so it is sent one past the position first, which at the top needs a moment's room
    // above the range.
    const bool atTop = position >= top;
    if (atTop)
        ::SendMessageW(bar, PBM_SETRANGE32, 0, top + 1);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    if (atTop)
        ::SendMessageW(bar, PBM_SETRANGE32, 0, top);
    ::UpdateWindow(bar);
    ShowWhatIsPainted();
}

int RunForm1(System& system, int showCommand) {
    MessageBoxes boxes;
    try {
        Form1 form(boxes, system);
        form.show(showCommand);
        return form.run();
    } catch (const std::exception& failure) {
        boxes.show(nullptr, {Widen(failure.what()), Widen(kProgramTitle), MB_ICONHAND | MB_OK});
        return 1;
    }
}

} // namespace quorvale
