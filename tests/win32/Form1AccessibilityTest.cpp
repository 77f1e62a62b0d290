// What a screen reader is told of the window's controls beyond the buttons' names and hints: the
// bar named and at its value, the slot panel a grouping and its dividing line a separator.
#include "tests/win32/Form1TestSupport.h"

#include <gtest/gtest.h>
#include <oleacc.h>

namespace quorvale {
namespace {

using test::ReadAccessibly;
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

TEST(Form1AccessibilityTest, theSlotPanelIsAGroupingAndItsDividingLineASeparator) {
    const WindowUnderTest window;
    EXPECT_EQ(ReadAccessibly(window.control("Frame1")).role, ROLE_SYSTEM_GROUPING);
    EXPECT_EQ(ReadAccessibly(window.control("Frame2")).role, ROLE_SYSTEM_SEPARATOR);
}

} // namespace
} // namespace quorvale
