#pragma once

#include "app/win32/Form1.h"
#include "app/win32/MessageBoxes.h"
#include "store/CharacterSlot.h"
#include "tests/support/GameFolder.h"
#include "tests/support/Recording.h"
#include "tests/support/TestFolder.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <oleacc.h>
#include <string>
#include <vector>

namespace quorvale::test {

// Stands in for the user at every modal box: keeps what each box would have shown and answers
// with the answer set before the click, or with the box's first button when none is left.
class RecordedBoxes : public MessageBoxes {
public:
    std::deque<int> answers;
    std::vector<MessageBoxContent> shown;
    // Runs while a box is shown, as the box's own message loop would run what waits for it.
    std::function<void()> whileShown;

    int show(HWND owner, const MessageBoxContent& box) override;
};

// A game folder of its own, named with letters beyond ASCII, as the current directory.
class GameFolder {
public:
    GameFolder();

private:
    TestFolder folder_;
};

// The real window over a game folder of its own, with the boxes answered by the test, shown and
// active.
struct WindowUnderTest {
    explicit WindowUnderTest(
        std::unique_ptr<System> givenSystem = std::make_unique<RecordingSystem>());

    // The control of that designer name; throws when there is none.
    HWND control(const char* name) const;
    RecordingSystem& recording() const { return dynamic_cast<RecordingSystem&>(*system); }

    // Handles every message waiting, through the window's own dispatch as its message loop does,
    // and notes whether the program was asked to quit.
    void processMessages() const;
    // Presses and releases `key` with the keys `held` (VK_SHIFT, VK_MENU) down: the messages go to
    // the control with the focus and through the dialog manager, as the keyboard's would. With
    // `keypad`, the key of that code on the keypad: its Enter is Return, flagged as an extended
    // key.
    void pressKey(WORD key, const std::vector<BYTE>& held = {}, bool keypad = false) const;
    // Clicks the button as a mouse click would.
    void click(const char* button) const;

    GameFolder folder;
    mutable bool quitAsked = false;
    RecordedBoxes boxes;
    std::unique_ptr<System> system;
    std::unique_ptr<Form1> form;
};

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using AccessibleObject = std::unique_ptr<IAccessible, Releaser>;

// The window's client object, as an assistive program is given it; throws when there is none.
AccessibleObject ClientObjectOf(HWND window);

// What an assistive program reads of a control through Active Accessibility: the control's client
// object, asked for its own role (ROLE_SYSTEM_...), name, description and value.
struct ReadAloud {
    long role;
    std::wstring name;
    std::wstring description;
    std::wstring value;
};
ReadAloud ReadAccessibly(HWND control);

// The designer name of the window's control `window`, or "" for any other window.
std::string DesignerNameOf(const Form1& form, HWND window);
// The designer name of the control with the focus, or "" for none of the window's controls.
std::string FocusName(const Form1& form);

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// A window's place in its parent's client area.
RECT PlaceOf(HWND window);

} // namespace quorvale::test
