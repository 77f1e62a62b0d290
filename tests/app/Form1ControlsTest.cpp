#include "app/Form1Controls.h"

#include "tests/support/WindowModel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvale {
namespace {

using test::NamesOf;

const ControlLayout& Control(const char* name) {
    return Form1Layout()[RowOf(name).value()];
}

TEST(Form1ControlsTest, rowOfFindsEachControlByItsDesignerNameAndNothingElse) {
    for (std::size_t row = 0; row < Form1Layout().size(); ++row)
        EXPECT_EQ(RowOf(Form1Layout()[row].name), row);
    EXPECT_EQ(RowOf("Label13"), std::nullopt);
    EXPECT_EQ(RowOf("Form1"), std::nullopt);
    EXPECT_EQ(RowOf("command1"), std::nullopt);
}

TEST(Form1ControlsTest, enterClicksRunAndEscClicksExit) {
    EXPECT_STREQ(Form1Layout()[DefaultButtonRow()].name, "Command1");
    EXPECT_STREQ(Form1Layout()[CancelButtonRow()].name, "Command22");
}

// Run, Exit, the ten Save buttons in slot order, the ten Restore buttons in slot order, then the
// controls that take no focus.
TEST(Form1ControlsTest, tabOrderWalksRunExitTheSavesAndTheRestores) {
    const std::vector<std::string> names = NamesOf(TabOrder());
    const std::vector<std::string> buttons(names.begin(), names.begin() + 22);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Command1",  "Command22", "Command12", "Command13",
                                                 "Command14", "Command15", "Command16", "Command17",
                                                 "Command18", "Command19", "Command20", "Command21",
                                                 "Command4",  "Command2",  "Command3",  "Command5",
                                                 "Command6",  "Command7",  "Command8",  "Command9",
                                                 "Command10", "Command11"}));
    ASSERT_EQ(names.size(), Form1Layout().size());
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(Control(names[i - 1].c_str()).tabIndex, Control(names[i].c_str()).tabIndex);
}

// Every button above every other control, so that it takes the click where a label's box runs
// under it, and every other control above the container that holds it.
TEST(Form1ControlsTest, stackingPutsTheButtonsOnTopAndEachControlAboveItsContainer) {
    const std::vector<std::string> names = NamesOf(StackingOrder());
    ASSERT_EQ(names.size(), Form1Layout().size());
    const auto position = [&](const std::string& name) {
        return std::ranges::find(names, name) - names.begin();
    };
    const std::vector<std::string> inTabOrder = NamesOf(TabOrder());
    EXPECT_TRUE(std::equal(names.begin(), names.begin() + 22, inTabOrder.begin()));
    for (const ControlLayout& control : Form1Layout()) {
        if (std::string(control.container) != "Form1") {
            EXPECT_LT(position(control.name), position(control.container)) << control.name;
        }
    }
}

struct Place {
    const char* name;
    int dpi;
    PixelRect inContainer;
    PixelRect inWindow;
};

// Twips turn into whole pixels, rounded down, at each DPI; a control in Frame1 stands where the
// frame does plus its own place.
TEST(Form1ControlsTest, placesArePixelsAtTheDpiThroughTheContainers) {
    const Place places[] = {
        {"Command1", 96, {408, 112, 65, 25}, {408, 112, 65, 25}},
        {"Command1", 144, {612, 168, 97, 37}, {612, 168, 97, 37}},
        {"Command11", 96, {344, 112, 49, 25}, {344, 112, 49, 25}},
        {"Command11", 144, {516, 168, 73, 37}, {516, 168, 73, 37}},
        {"Frame2", 96, {200, 0, 1, 145}, {200, 0, 1, 145}},
        {"Label1", 144, {12, 36, 145, 25}, {12, 36, 145, 25}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(std::string(place.name) + " at " + std::to_string(place.dpi));
        EXPECT_EQ(PlaceInContainer(Control(place.name), place.dpi), place.inContainer);
        EXPECT_EQ(PlaceInWindow(Control(place.name), place.dpi), place.inWindow);
    }
}

// Form1's containers all stand at its corner, where a place in the window is the one in the
// container: a table of its own, a button two containers deep, tells the two apart. Each
// container stands at its own place in whole pixels, as a toolkit places a child in its parent:
// lefts of 1520, 20 and 320 twips are 101, 1 and 21 pixels at 96 dpi, 123 in all, where their
// 1860 twips together would be 124.
TEST(Form1ControlsTest, placeInTheWindowAddsThePlaceOfEachContainerInPixels) {
    const ControlLayout table[] = {
        {.name = "Outer",
         .kind = ControlKind::Frame,
         .container = "Form1",
         .place = {1520, 740, 4000, 2000},
         .tabIndex = 0},
        {.name = "Inner",
         .kind = ControlKind::Frame,
         .container = "Outer",
         .place = {20, 20, 3000, 1500},
         .tabIndex = 1},
        {.name = "Button",
         .kind = ControlKind::Button,
         .container = "Inner",
         .place = {320, 170, 735, 375},
         .tabIndex = 2},
    };
    struct Case {
        int dpi;
        PixelRect inContainer;
        PixelRect inWindow;
    };
    for (const Case& place : {Case{96, {21, 11, 49, 25}, {123, 61, 49, 25}},
                              Case{144, {32, 17, 73, 37}, {186, 93, 73, 37}}}) {
        SCOPED_TRACE(place.dpi);
        EXPECT_EQ(PlaceInContainer(table[2], place.dpi), place.inContainer);
        EXPECT_EQ(PlaceInWindow(table[2], place.dpi, table), place.inWindow);
    }
}

TEST(Form1ControlsTest, slotButtonsAndTheBarAreNamedForScreenReaders) {
    EXPECT_EQ(AccessibleName(Control("Command14")), "Save Character 3");
    EXPECT_EQ(AccessibleName(Control("Command11")), "Restore Character 10");
    EXPECT_EQ(AccessibleName(Control("ProgressBar1")), "Progress");
    EXPECT_EQ(AccessibleName(Control("Command1")), "");
    EXPECT_EQ(AccessibleName(Control("Label4")), "");
}

TEST(Form1ControlsTest, theSlotPanelIsAGroupingAndItsDividingLineASeparator) {
    EXPECT_EQ(AccessibleRoleOf(Control("Frame1")), AccessibleRole::Grouping);
    EXPECT_EQ(AccessibleRoleOf(Control("Frame2")), AccessibleRole::Separator);
    for (const char* name : {"Command1", "Command12", "Label1", "Picture1", "ProgressBar1"})
        EXPECT_EQ(AccessibleRoleOf(Control(name)), AccessibleRole::OfItsKind) << name;
}

// The window reads from the slot panel on the left to the column beside it, top to bottom. The
// panel reads slot by slot down its first column, its dividing line, then down its second: each
// slot's label before its buttons, although the label's box runs under its Save button and stands
// lower than the buttons.
TEST(Form1ControlsTest, readingOrderGoesColumnByColumnAndRowByRow) {
    EXPECT_EQ(NamesOf(ReadingOrder("Form1")),
              (std::vector<std::string>{"Frame1", "Label11", "Picture1", "Label12", "Label14",
                                        "ProgressBar1", "Command1", "Command22"}));
    std::vector<std::string> panel;
    for (int slot = 1; slot <= 10; ++slot) {
        if (slot == 6)
            panel.emplace_back("Frame2");
        for (const ControlLayout& control : Form1Layout()) {
            if (control.slot == slot)
                panel.emplace_back(control.name);
        }
    }
    EXPECT_EQ(panel[0] + ' ' + panel[1] + ' ' + panel[2], "Label1 Command12 Command4");
    EXPECT_EQ(NamesOf(ReadingOrder("Frame1")), panel);
    EXPECT_TRUE(ReadingOrder("Frame2").empty());
}

} // namespace
} // namespace quorvale
