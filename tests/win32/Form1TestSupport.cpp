/*
 * Drives a real Form1 window for the tests and reads back what it shows. The form is built on
 * recorded message boxes and a given System, then shown and made active; after that, clicks and
 * key presses reach it as window messages. Both drain the message queue before they return, so a
 * test can check the outcome at once. The remaining functions read focus, text, class, place and
 * accessible properties from window handles.
 */
#include "tests/win32/Form1TestSupport.h"

#include "app/Form1Layout.h"

#include <filesystem>
#include <oleacc.h>
#include <stdexcept>
#include <utility>

namespace quorvale::test {

namespace fs = std::filesystem;

// The box is recorded before `whileShown` runs, so the callback finds it at `shown.back()`. If the
// callback throws, the box stays recorded but its answer stays queued for the next one. With no
// answers left, every box is answered OK.
int RecordedBoxes::show(HWND /*owner*/, const MessageBoxContent& box) {
    shown.push_back(box);
    if (whileShown)
        whileShown();
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

GameFolder::GameFolder() {
    // A space, a Latin letter and a letter outside every ANSI code page.
    const fs::path game = folder_.path() / L"Ultima Online \u00e9\u2603";
    fs::create_directory(game);
    // The current directory belongs to the whole process, so relative paths resolve here from now
    // on.
    fs::current_path(game);
}

WindowUnderTest::WindowUnderTest(std::unique_ptr<System> givenSystem)
    : system(std::move(givenSystem))
    , form(std::make_unique<Form1>(boxes, *system)) {
    form->show(SW_SHOWNORMAL);
    ::SetForegroundWindow(form->handle());
    processMessages();
    // A window of an earlier test may have asked to quit as it went.
    quitAsked = false;
    // Windows may refuse the foreground to a process, and key tests depend on the focus being in
    // this window.
    if (::GetForegroundWindow() != form->handle())
        throw std::runtime_error("the window did not become active");
}

HWND WindowUnderTest::control(const char* name) const {
    const HWND found = form->control(name);
    if (found == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

void WindowUnderTest::processMessages() const {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quitAsked = true;
        else
            form->dispatch(message);
    }
}

void WindowUnderTest::pressKey(WORD key, const std::vector<BYTE>& held, bool keypad) const {
    BYTE state[256] = {};
    for (BYTE down : held)
        state[down] = 0x80;
    ::SetKeyboardState(state);
    const bool alt = state[VK_MENU] != 0;
    const auto scanCode = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    // Bit 0 is the repeat count, bits 16 to 23 the scan code, bit 24 the extended key, bit 29 Alt.
    // Enter with scan code 0x1C gives 0x001C0001, and 0x011C0001 from the keypad.
    const LPARAM pressed =
        1 | scanCode << 16 | (keypad ? LPARAM{KF_EXTENDED} << 16 : 0) | (alt ? LPARAM{1} << 29 : 0);
    const auto post = [&](UINT message, LPARAM details) {
        // Looked up for each message, since the key-down may move the focus, as Tab does, and the
        // key-up belongs to the new holder.
        const HWND focus = ::GetFocus();
        ::PostMessageW(focus != nullptr ? focus : form->handle(), message, key, details);
        processMessages();
    };
    post(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, pressed);
    post(alt ? WM_SYSKEYUP : WM_KEYUP, pressed | LPARAM{1} << 30 | LPARAM{1} << 31);
    BYTE released[256] = {};
    ::SetKeyboardState(released);
}

void WindowUnderTest::click(const char* button) const {
    ::SendMessageW(control(button), BM_CLICK, 0, 0);
    processMessages();
}

std::string DesignerNameOf(const Form1& form, HWND window) {
    for (const ControlLayout& control : Form1Layout()) {
        if (form.control(control.name) == window)
            return control.name;
    }
    return "";
}

std::string FocusName(const Form1& form) {
    return DesignerNameOf(form, ::GetFocus());
}

namespace {

// Frees `text`, so the caller must not use it afterwards; null gives an empty string.
std::wstring Taken(BSTR text) {
    std::wstring taken = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : L"";
    ::SysFreeString(text);
    return taken;
}

} // namespace

AccessibleObject ClientObjectOf(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                            __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&object))))
        throw std::runtime_error("the window has no accessible object");
    return AccessibleObject(object);
}

ReadAloud ReadAccessibly(HWND control) {
    const AccessibleObject object = ClientObjectOf(control);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    BSTR name = nullptr;
    BSTR description = nullptr;
    BSTR value = nullptr;
    // Results go unchecked: a property the object lacks stays null or empty and reads as "" or
    // role 0.
    object->get_accRole(self, &role);
    object->get_accName(self, &name);
    object->get_accDescription(self, &description);
    object->get_accValue(self, &value);
    return {role.vt == VT_I4 ? role.lVal : 0, Taken(name), Taken(description), Taken(value)};
}

std::wstring TextOf(HWND window) {
    // One extra place for the terminating null, cut off again by the count copied: "Save" takes 5,
    // then shrinks to 4.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    return {name, static_cast<std::size_t>(::GetClassNameW(window, name, 256))};
}

// In the parent's client coordinates; the rectangle is mapped as two points, its opposite corners.
RECT PlaceOf(HWND window) {
    RECT place{};
    ::GetWindowRect(window, &place);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

} // namespace quorvale::test
