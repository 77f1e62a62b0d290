// What a screen reader is told of the window's controls beyond the buttons' names and hints: the
// bar named and at its value, the slot panel a grouping and its dividing line a separator.
#include "app/Form1Controls.h"
#include "app/Form1Layout.h"
#include "platform/TextWindows.h"
#include "tests/win32/Form1TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <string>
#include <vector>

namespace quorvale {
namespace {

using test::ReadAccessibly;
using test::TextOf;
using test::WindowUnderTest;

// Windows' own object for a bar tells its value, but names it by the label before it, here the
// contact address; wine's tells neither.
TEST(Form1AccessibilityTest, theBarIsNamedAndTellsItsValueInPercent) {
    const WindowUnderTest window;
    const HWND bar = window.control("ProgressBar1");
    EXPECT_EQ(ReadAccessibly(bar).name, L"Progress");
    EXPECT_EQ(ReadAccessibly(bar).value, L"0%");

    window.form->showProgress(75.0F);

    EXPECT_EQ(ReadAccessibly(bar).value, L"75%");
}

// Windows' own object for a window gives a screen reader its child windows in their z-order, top
// first, as it walks them (wine's gives none): the names of the controls in `container` in that
// order, as each is told.
std::vector<std::wstring> ChildrenAsWalked(HWND container) {
    std::vector<std::wstring> names;
    for (HWND child = ::GetWindow(container, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring name = ReadAccessibly(child).name;
        names.push_back(name.empty() ? TextOf(child) : name);
    }
    return names;
}

// A screen reader walks the slot panel as a sighted player reads it, row by row, as the Qt window
// tells it: the window model's reading order.
TEST(Form1AccessibilityTest, theSlotPanelIsWalkedRowByRow) {
    const WindowUnderTest window;
    std::vector<std::wstring> expected;
    for (std::size_t row : ReadingOrder("Frame1")) {
        const ControlLayout& control = Form1Layout()[row];
        const std::string name = AccessibleName(control);
        expected.push_back(Widen(name.empty() ? std::string(control.caption) : name));
    }
    // The window's controls are all its own child windows, the panel's among them.
    std::vector<std::wstring> walked;
    for (const std::wstring& name : ChildrenAsWalked(::GetParent(window.control("Frame1"))))
        if (std::ranges::find(expected, name) != expected.end() && !name.empty())
            walked.push_back(name);
    std::erase(expected, std::wstring());
    EXPECT_EQ(walked, expected);
}

TEST(Form1AccessibilityTest, theSlotPanelIsAGroupingAndItsDividingLineASeparator) {
    const WindowUnderTest window;
    EXPECT_EQ(ReadAccessibly(window.control("Frame1")).role, ROLE_SYSTEM_GROUPING);
    EXPECT_EQ(ReadAccessibly(window.control("Frame2")).role, ROLE_SYSTEM_SEPARATOR);
}

} // namespace
} // namespace quorvale
