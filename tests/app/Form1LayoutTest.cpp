/*
 * Holds the table that Form1Layout() returns against a second copy of the design kept here. Find
 * turns a control's name into its entry, and its callers assert on the pointer before reading
 * through it. The controls directly on the window, the dividing frame and the ten slot rows are
 * compared one by one; the later tests check what holds for the table as a whole, such as unique
 * names and containers ahead of their contents. The tests only read the table, so they can run in
 * any order.
 */
#include "app/Form1Layout.h"

#include "app/Form1Controls.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvale {
namespace {

// The control of that designer name, or null when the table has none.
const ControlLayout* Find(std::string_view name) {
    // A name that RowOf does not know gives null. Callers therefore use ASSERT_NE, which leaves
    // the test at once, where an EXPECT would go on to read through the null pointer.
    const std::optional<std::size_t> row = RowOf(name);
    return row ? &Form1Layout()[*row] : nullptr;
}

void ComparePlace(const ControlLayout& control, int left, int top, int width, int height) {
    EXPECT_EQ(control.place.left, left);
    EXPECT_EQ(control.place.top, top);
    EXPECT_EQ(control.place.width, width);
    EXPECT_EQ(control.place.height, height);
}

// The layout table against the window as it was designed: every place and size in twips, every
// caption, container, font, role and tab index.

struct ControlRow {
    const char* name;
    ControlKind kind;
    TwipRect place; // a width of 0 for a label sized to its text
    const char* caption;
    ControlFont font;
    ButtonRole role;
    int tabIndex;
};

using enum ControlKind;
constexpr ControlFont kWindow = ControlFont::Window;
constexpr ControlFont kBold = ControlFont::Bold;
constexpr ButtonRole kNone = ButtonRole::None;

const ControlRow kControls[] = {
    {"Label11", Label, {6120, 120, 1575, 195}, "Quorvale", kBold, kNone, 35},
    {"Picture1", PictureBox, {7680, 120, 480, 480}, "", kWindow, kNone, 34},
    {"Label12", Label, {6120, 480, 0, 195}, "", kWindow, kNone, 36},
    {"Label14", Label, {6120, 840, 0, 195}, "", kWindow, kNone, 37},
    {"ProgressBar1", ProgressBar, {6120, 1200, 2055, 285}, "", kWindow, kNone, 38},
    {"Command1", Button, {6120, 1680, 975, 375}, "&Run UO", kWindow, ButtonRole::Default, 0},
    {"Command22", Button, {7200, 1680, 975, 375}, "E&xit", kWindow, ButtonRole::Cancel, 1},
    {"Frame1", Frame, {0, 0, 6015, 2175}, "", kWindow, kNone, 22},
};

TEST(Form1LayoutTest, controlOnTheWindowStandsAsDesigned) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        const ControlLayout* control = Find(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->container, "Form1");
        EXPECT_EQ(control->kind, row.kind);
        ComparePlace(*control, row.place.left, row.place.top, row.place.width, row.place.height);
        // An empty caption in a row means that the caption is not compared, not that the control
        // has none: Label12 and Label14 do carry text, which the next test looks at.
        if (!std::string_view(row.caption).empty()) {
            EXPECT_STREQ(control->caption, row.caption);
        }
        EXPECT_EQ(control->font, row.font);
        EXPECT_EQ(control->role, row.role);
        EXPECT_EQ(control->tabIndex, row.tabIndex);
    }
}

TEST(Form1LayoutTest, labelSizedToTextCarriesOneLineOfText) {
    for (const char* name : {"Label12", "Label14"}) {
        SCOPED_TRACE(name);
        const ControlLayout* control = Find(name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->sizing, Sizing::ToText);
        EXPECT_FALSE(std::string(control->caption).empty());
        EXPECT_EQ(std::string(control->caption).find('\n'), std::string::npos);
    }
    const ControlLayout* picture = Find("Picture1");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->sizing, Sizing::ToPicture);
}

TEST(Form1LayoutTest, dividerIsAThinFrameOverTheWholeSlotGrid) {
    const ControlLayout* divider = Find("Frame2");
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->kind, ControlKind::Frame);
    EXPECT_STREQ(divider->container, "Frame1");
    // As high as Frame1, 2175 twips, and one pixel wide at 96 dpi, where 1440 / 96 = 15 twips make
    // a pixel. Its left of 3000 is also the step between the two slot columns: Save stands at 1440
    // for slot 1 and at 4440 for slot 6.
    ComparePlace(*divider, 3000, 0, 15, 2175);
    EXPECT_EQ(divider->tabIndex, 33);
}

struct TwipPoint {
    int left;
    int top;
};

// The three controls of one slot, placed relative to Frame1. Their sizes are not listed, since the
// test expects the same ones for every slot.
struct SlotRow {
    int slot;
    const char* label;
    const char* caption;
    TwipPoint labelAt;
    const char* save;
    TwipPoint saveAt;
    const char* restore;
    TwipPoint restoreAt;
    std::array<int, 3> tabIndexes; // Save, Restore, label
};

// Save buttons are numbered slot + 11, but the other names follow no single rule: slots 1, 2 and 3
// restore with Command4, Command2 and Command3, and slots 2 to 5 are labelled Label5 down to
// Label2. The places are regular: each slot stands 360 twips below the one before, and slots 6 to
// 10 repeat slots 1 to 5, 3000 twips further right.
const SlotRow kSlotRows[] = {
    {1,
     "Label1",
     "Character 1",
     {120, 360},
     "Command12",
     {1440, 240},
     "Command4",
     {2160, 240},
     {2, 12, 23}},
    {2,
     "Label5",
     "Character 2",
     {120, 720},
     "Command13",
     {1440, 600},
     "Command2",
     {2160, 600},
     {3, 13, 27}},
    {3,
     "Label4",
     "Character 3",
     {120, 1080},
     "Command14",
     {1440, 960},
     "Command3",
     {2160, 960},
     {4, 14, 26}},
    {4,
     "Label3",
     "Character 4",
     {120, 1440},
     "Command15",
     {1440, 1320},
     "Command5",
     {2160, 1320},
     {5, 15, 25}},
    {5,
     "Label2",
     "Character 5",
     {120, 1800},
     "Command16",
     {1440, 1680},
     "Command6",
     {2160, 1680},
     {6, 16, 24}},
    {6,
     "Label6",
     "Character 6",
     {3120, 360},
     "Command17",
     {4440, 240},
     "Command7",
     {5160, 240},
     {7, 17, 28}},
    {7,
     "Label10",
     "Character 7",
     {3120, 720},
     "Command18",
     {4440, 600},
     "Command8",
     {5160, 600},
     {8, 18, 32}},
    {8,
     "Label9",
     "Character 8",
     {3120, 1080},
     "Command19",
     {4440, 960},
     "Command9",
     {5160, 960},
     {9, 19, 31}},
    {9,
     "Label8",
     "Character 9",
     {3120, 1440},
     "Command20",
     {4440, 1320},
     "Command10",
     {5160, 1320},
     {10, 20, 30}},
    {10,
     "Label7",
     "Character 10",
     {3120, 1800},
     "Command21",
     {4440, 1680},
     "Command11",
     {5160, 1680},
     {11, 21, 29}},
};

TEST(Form1LayoutTest, slotRowStandsAsDesigned) {
    for (const SlotRow& row : kSlotRows) {
        SCOPED_TRACE(row.caption);
        const ControlLayout* label = Find(row.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->kind, ControlKind::Label);
        EXPECT_STREQ(label->container, "Frame1");
        // The label's box ends at 120 + 1455 = 1575, which is 135 twips past the left edge of its
        // Save button at 1440, so the two overlap.
        ComparePlace(*label, row.labelAt.left, row.labelAt.top, 1455, 255);
        EXPECT_STREQ(label->caption, row.caption);
        // The caption is held in two places, the layout table and CharacterSlot; this keeps them
        // from drifting apart.
        EXPECT_EQ(CharacterSlot(row.slot).caption(), row.caption);
        EXPECT_EQ(label->font, ControlFont::Bold);
        EXPECT_EQ(label->tabIndex, row.tabIndexes[2]);

        // Both buttons of a slot share size, role and click, so one loop checks the pair. As the
        // click is TransferSlot for all of them, slot and direction are what tell one button's
        // work from another's.
        const struct {
            const char* name;
            TwipPoint at;
            const char* caption;
            TransferDirection direction;
            int tabIndex;
        } buttons[] = {
            {row.save, row.saveAt, "Save", TransferDirection::Save, row.tabIndexes[0]},
            {row.restore, row.restoreAt, "Restore", TransferDirection::Restore, row.tabIndexes[1]}};
        for (const auto& expected : buttons) {
            SCOPED_TRACE(expected.name);
            const ControlLayout* button = Find(expected.name);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->kind, ControlKind::Button);
            EXPECT_STREQ(button->container, "Frame1");
            ComparePlace(*button, expected.at.left, expected.at.top, 735, 375);
            EXPECT_STREQ(button->caption, expected.caption);
            EXPECT_EQ(button->role, ButtonRole::None);
            EXPECT_EQ(button->click, Click::TransferSlot);
            EXPECT_EQ(button->slot, row.slot);
            EXPECT_EQ(button->direction, expected.direction);
            EXPECT_EQ(button->tabIndex, expected.tabIndex);
        }
    }
}

TEST(Form1LayoutTest, tableHoldsEachOfThe39ControlsOnceWithTabIndexes0To38) {
    const auto layout = Form1Layout();
    ASSERT_EQ(layout.size(), std::size_t{39});
    std::set<std::string> names;
    std::set<int> tabIndexes;
    for (const ControlLayout& control : layout) {
        names.insert(control.name);
        tabIndexes.insert(control.tabIndex);
    }
    // A set drops repeats, so sets as large as the table mean that no name and no tab index occurs
    // twice. With 39 different whole numbers, a lowest of 0 and a highest of 38 also leave no gap.
    EXPECT_EQ(names.size(), layout.size());
    EXPECT_EQ(tabIndexes.size(), layout.size());
    EXPECT_EQ(*tabIndexes.begin(), 0);
    EXPECT_EQ(*tabIndexes.rbegin(), 38);
    EXPECT_FALSE(names.contains("Label13"));
}

// The window is built in table order, so that a container is there for what it holds.
TEST(Form1LayoutTest, containerComesBeforeWhatItHolds) {
    // Form1 is the window and has no row of its own, so it counts as seen from the start. A name
    // is added only after its own check, so a control that names itself as container fails too.
    std::set<std::string> seen{"Form1"};
    for (const ControlLayout& control : Form1Layout()) {
        EXPECT_TRUE(seen.contains(control.container)) << control.name;
        seen.insert(control.name);
    }
}

TEST(Form1LayoutTest, onlyRunAndExitHaveAccessKeys) {
    for (const ControlLayout& control : Form1Layout()) {
        // An ampersand marks the letter after it as the access key: R in "&Run UO", x in "E&xit".
        // The comparison below fails both when one of these two lacks its mark and when another
        // caption has one.
        const bool hasAccessKey = std::string_view(control.caption).find('&') != std::string::npos;
        const std::string_view name = control.name;
        EXPECT_EQ(hasAccessKey, name == "Command1" || name == "Command22") << name;
    }
    const ControlLayout* run = Find("Command1");
    const ControlLayout* exit = Find("Command22");
    ASSERT_NE(run, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(run->click, Click::RunGame);
    EXPECT_EQ(exit->click, Click::EndProgram);
}

} // namespace
} // namespace quorvale
