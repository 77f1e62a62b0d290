#include "tests/support/WindowModel.h"
#include "tests/win32/Form1TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::FocusName;
using test::WindowUnderTest;
using Names = std::vector<std::string>;

// The buttons in the order Tab walks them, from the one after Command1 round to Command1.
const Names kTabCycle = test::TabCycle();

// The names of the files in the backup folder.
Names BackupNames() {
    Names names;
    for (const auto& [name, bytes] : test::Backups())
        names.push_back(name);
    return names;
}

Names BackupNamesOf(int slot) {
    Names names;
    for (const SlotFile& file : test::FilesOf(slot))
        names.push_back(file.backupName);
    std::ranges::sort(names);
    return names;
}

TEST(Form1KeyboardTest, focusStartsOnRun) {
    const WindowUnderTest window;
    EXPECT_EQ(FocusName(*window.form), "Command1");
}

TEST(Form1KeyboardTest, tabWalksTheButtonsInTabOrderAndRoundAgain) {
    const WindowUnderTest window;
    Names forward;
    for (std::size_t step = 0; step < kTabCycle.size(); ++step) {
        window.pressKey(VK_TAB);
        forward.push_back(FocusName(*window.form));
    }
    EXPECT_EQ(forward, kTabCycle);
}

TEST(Form1KeyboardTest, shiftTabWalksTheButtonsBackwards) {
    const WindowUnderTest window;
    Names backward;
    for (std::size_t step = 0; step < kTabCycle.size(); ++step) {
        window.pressKey(VK_TAB, {VK_SHIFT});
        backward.push_back(FocusName(*window.form));
    }
    Names expected(kTabCycle.rbegin() + 1, kTabCycle.rend());
    expected.emplace_back("Command1");
    EXPECT_EQ(backward, expected);
}

// The dialog manager moves the focus within a group with the arrow keys; every control is a group
// of its own, so that the focus never reaches a label, a frame or the bar that way.
TEST(Form1KeyboardTest, arrowKeysLeaveTheFocusOnItsButton) {
    const WindowUnderTest window;
    for (const char* button : {"Command1", "Command22", "Command12", "Command11"}) {
        ::SetFocus(window.control(button));
        for (const int arrow : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
            window.pressKey(static_cast<WORD>(arrow));
            EXPECT_EQ(FocusName(*window.form), button) << "arrow " << arrow;
        }
    }
}

// A click leaves the focus on its button, which Enter then clicks again, not Command1.
TEST(Form1KeyboardTest, enterAfterAClickClicksTheButtonClicked) {
    const WindowUnderTest window;
    test::WriteGameFiles();
    fs::create_directory(BackupFolder());

    window.click("Command15");
    fs::remove_all(BackupFolder());
    fs::create_directory(BackupFolder());
    window.pressKey(VK_RETURN);

    EXPECT_EQ(FocusName(*window.form), "Command15");
    EXPECT_TRUE(window.recording().processCalls().empty());
    EXPECT_EQ(BackupNames(), BackupNamesOf(4));
}

struct KeyCase {
    const char* name;
    const char* focus; // "": no control has the focus, the window itself has it
    WORD key;
    std::vector<BYTE> held;
    Names processCalls;
    int savedSlot;       // 0: nothing saved
    bool keypad = false; // the key of that code on the keypad
};

class KeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, clicksTheButtonItBelongsTo) {
    const KeyCase& key = GetParam();
    const WindowUnderTest window;
    test::WriteGameFiles();
    fs::create_directory(BackupFolder());
    ::SetFocus(std::string_view(key.focus).empty() ? window.form->handle()
                                                   : window.control(key.focus));

    window.pressKey(key.key, key.held, key.keypad);

    EXPECT_EQ(window.recording().processCalls(), key.processCalls);
    EXPECT_EQ(BackupNames(), key.savedSlot == 0 ? Names() : BackupNamesOf(key.savedSlot));
}

const Names kRun = {"start uo.exe no-activate"};
const Names kEnd = {"end"};

INSTANTIATE_TEST_SUITE_P(
    Form1KeyboardTest, KeyTest,
    testing::Values(KeyCase{"EnterAtStart", "Command1", VK_RETURN, {}, kRun, 0},
                    KeyCase{"SpaceOnRun", "Command1", VK_SPACE, {}, kRun, 0},
                    KeyCase{"EnterOnNoButton", "", VK_RETURN, {}, kRun, 0},
                    // No button takes it: the dialog manager clicks the default button.
                    KeyCase{"KeypadEnterOnNoButton", "", VK_RETURN, {}, kRun, 0, true},
                    KeyCase{"AltRFromARestoreButton", "Command7", 'R', {VK_MENU}, kRun, 0},
                    KeyCase{"AltROnNoButton", "", 'R', {VK_MENU}, kRun, 0},
                    KeyCase{"EscAtStart", "Command1", VK_ESCAPE, {}, kEnd, 0},
                    KeyCase{"EscOnASaveButton", "Command16", VK_ESCAPE, {}, kEnd, 0},
                    KeyCase{"EscOnNoButton", "", VK_ESCAPE, {}, kEnd, 0},
                    KeyCase{"AltX", "Command1", 'X', {VK_MENU}, kEnd, 0},
                    KeyCase{"EnterOnExit", "Command22", VK_RETURN, {}, kEnd, 0},
                    KeyCase{"SpaceOnExit", "Command22", VK_SPACE, {}, kEnd, 0},
                    KeyCase{"EnterOnTheSaveOfSlot4", "Command15", VK_RETURN, {}, {}, 4},
                    KeyCase{"SpaceOnTheSaveOfSlot9", "Command20", VK_SPACE, {}, {}, 9},
                    KeyCase{"RWithoutAlt", "Command1", 'R', {}, {}, 0},
                    KeyCase{"XWithoutAltOnASaveButton", "Command12", 'X', {}, {}, 0},
                    KeyCase{"ShiftROnNoButton", "", 'R', {VK_SHIFT}, {}, 0}),
    [](const testing::TestParamInfo<KeyCase>& row) { return row.param.name; });

} // namespace
} // namespace quorvale
