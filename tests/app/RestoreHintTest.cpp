#include "app/RestoreHint.h"

#include "app/Form1Layout.h"
#include "tests/support/GameFolder.h"
#include "tests/support/Recording.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Words a time as the seconds since 1970, standing for the system's date format.
std::string Seconds(FileTime time) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

// Writes the backup and dates it `seconds` after 1970.
void WriteBackup(int slot, const std::string& gameFile, long long seconds) {
    const std::string name = BackupName(CharacterSlot(slot), gameFile);
    test::WriteFile(name, "backup");
    const auto since1970 =
        FileTime(std::chrono::seconds(seconds)) - std::chrono::system_clock::now();
    fs::last_write_time(name,
                        fs::file_time_type::clock::now() +
                            std::chrono::duration_cast<fs::file_time_type::duration>(since1970));
}

TEST(RestoreHintTest, aSlotWithNoBackupHasNoneYet) {
    const test::TestFolder folder;
    test::RecordingSystem system;
    EXPECT_EQ(RestoreHint(CharacterSlot(3), system, Seconds), "No backup yet");
    fs::create_directory(BackupFolder());
    WriteBackup(8, "desktop.uo3", 1'700'000'000);
    fs::create_directory(BackupName(CharacterSlot(3), "uo.cfg"));
    EXPECT_EQ(RestoreHint(CharacterSlot(3), system, Seconds), "No backup yet");
}

// Any subset of the four may be there, each from a save of its own: the latest one tells. The
// times are read through the system, of the slot's own four backups and of nothing else.
TEST(RestoreHintTest, aSlotIsSavedWhenItsLatestBackupWasWritten) {
    const test::TestFolder folder;
    test::WriteGameFiles();
    fs::create_directory(BackupFolder());
    WriteBackup(3, "uo.cfg", 1'700'000'000);
    WriteBackup(3, "desktop.uo3", 1'800'000'000);
    WriteBackup(3, "skillgrp.mul", 1'750'000'000);
    WriteBackup(4, "uo.cfg", 1'900'000'000);
    test::RecordingSystem system;

    EXPECT_EQ(RestoreHint(CharacterSlot(3), system, Seconds), "Saved 1800000000");

    std::vector<std::string> backups;
    for (const SlotFile& file : test::FilesOf(3))
        backups.push_back(file.backupName);
    std::ranges::sort(backups);
    std::ranges::sort(system.timesRead);
    EXPECT_EQ(system.timesRead, backups);
}

// Each of the ten Restore buttons tells its own slot's hint, and no other control tells one.
TEST(RestoreHintTest, eachRestoreButtonAloneTellsItsSlotsHint) {
    std::vector<int> hinted;
    for (const ControlLayout& control : Form1Layout()) {
        SCOPED_TRACE(control.name);
        const std::optional<CharacterSlot> slot = HintedSlot(control);
        const bool restore = std::string_view(control.caption) == "Restore";
        ASSERT_EQ(slot.has_value(), restore);
        if (slot) {
            EXPECT_EQ(slot->number(), control.slot);
            hinted.push_back(slot->number());
        }
    }
    std::ranges::sort(hinted);
    EXPECT_EQ(hinted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

} // namespace
} // namespace quorvale
