/*
 * Checks how a slot number turns into file names and copy pairs, against a table of literal names
 * rather than computed ones. Each row gives a slot's caption, desktop file and backup names, and
 * the first test holds CharacterSlot, SlotFileSet and BackupName to it. The other tests cover the
 * backup folder's name, that no two backups collide, that a restore reverses a save, and which
 * slot numbers are refused.
 */
#include "store/CharacterSlot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace quorvale {
namespace {

struct SlotRow {
    int slot;
    const char* caption;
    // Repeats after five slots: slot 6 uses desktop.uo1 as slot 1 does, so only the number in the
    // backup name keeps their copies apart.
    const char* desktopFile;
    // In transfer order, since the test compares these with the slot's files index by index.
    std::array<const char*, kFilesPerSlot> backups;
};

// The forty backup names, written with the backslash as they appear on Windows.
const SlotRow kSlotTable[] = {
    {1,
     "Character 1",
     "desktop.uo1",
     {"Quorvale\\character1uo.cfg", "Quorvale\\character1macros.txt",
      "Quorvale\\character1desktop.uo1", "Quorvale\\character1skillgrp.mul"}},
    {2,
     "Character 2",
     "desktop.uo2",
     {"Quorvale\\character2uo.cfg", "Quorvale\\character2macros.txt",
      "Quorvale\\character2desktop.uo2", "Quorvale\\character2skillgrp.mul"}},
    {3,
     "Character 3",
     "desktop.uo3",
     {"Quorvale\\character3uo.cfg", "Quorvale\\character3macros.txt",
      "Quorvale\\character3desktop.uo3", "Quorvale\\character3skillgrp.mul"}},
    {4,
     "Character 4",
     "desktop.uo4",
     {"Quorvale\\character4uo.cfg", "Quorvale\\character4macros.txt",
      "Quorvale\\character4desktop.uo4", "Quorvale\\character4skillgrp.mul"}},
    {5,
     "Character 5",
     "desktop.uo5",
     {"Quorvale\\character5uo.cfg", "Quorvale\\character5macros.txt",
      "Quorvale\\character5desktop.uo5", "Quorvale\\character5skillgrp.mul"}},
    {6,
     "Character 6",
     "desktop.uo1",
     {"Quorvale\\character6uo.cfg", "Quorvale\\character6macros.txt",
      "Quorvale\\character6desktop.uo1", "Quorvale\\character6skillgrp.mul"}},
    {7,
     "Character 7",
     "desktop.uo2",
     {"Quorvale\\character7uo.cfg", "Quorvale\\character7macros.txt",
      "Quorvale\\character7desktop.uo2", "Quorvale\\character7skillgrp.mul"}},
    {8,
     "Character 8",
     "desktop.uo3",
     {"Quorvale\\character8uo.cfg", "Quorvale\\character8macros.txt",
      "Quorvale\\character8desktop.uo3", "Quorvale\\character8skillgrp.mul"}},
    {9,
     "Character 9",
     "desktop.uo4",
     {"Quorvale\\character9uo.cfg", "Quorvale\\character9macros.txt",
      "Quorvale\\character9desktop.uo4", "Quorvale\\character9skillgrp.mul"}},
    {10,
     "Character 10",
     "desktop.uo5",
     {"Quorvale\\character10uo.cfg", "Quorvale\\character10macros.txt",
      "Quorvale\\character10desktop.uo5", "Quorvale\\character10skillgrp.mul"}},
};

// Lets one table serve every platform by putting kPathSeparator in place of each backslash.
std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '\\', kPathSeparator);
    return path;
}

TEST(CharacterSlotTest, everySlotMatchesTheSlotTable) {
    for (const SlotRow& row : kSlotTable) {
        SCOPED_TRACE(row.caption);
        const CharacterSlot slot(row.slot);
        EXPECT_EQ(slot.caption(), row.caption);

        const std::array<std::string, kFilesPerSlot> gameFiles = {"uo.cfg", "macros.txt",
                                                                  row.desktopFile, "skillgrp.mul"};
        const SlotFileSet fileSet(slot);
        const auto& files = fileSet.files();
        for (std::size_t k = 0; k < kFilesPerSlot; ++k) {
            EXPECT_EQ(files[k].gameFile, gameFiles[k]);
            EXPECT_EQ(files[k].backupName, Native(row.backups[k]));
            // BackupName is given the expected game file, not the one from the set, so both ways
            // to a backup name must agree by themselves.
            EXPECT_EQ(BackupName(slot, gameFiles[k]), Native(row.backups[k]));
        }
    }
}

TEST(CharacterSlotTest, fortyBackupNamesAreAllDifferent) {
    std::set<std::string> names;
    for (int number = 1; number <= CharacterSlot::kCount; ++number)
        for (const SlotFile& file : SlotFileSet(CharacterSlot(number)).files())
            names.insert(file.backupName);
    // A set drops repeats, so ten slots of four files reach 40 only if no name occurs twice.
    EXPECT_EQ(names.size(), 40U);
}

TEST(CharacterSlotTest, saveAndRestoreSwapSourceAndDestinationInTransferOrder) {
    const SlotFileSet files(CharacterSlot(6));
    const auto saves = CopyPairs(files, TransferDirection::Save);
    const auto restores = CopyPairs(files, TransferDirection::Restore);
    for (std::size_t k = 0; k < kFilesPerSlot; ++k) {
        EXPECT_EQ(saves[k], (CopyPair{files.files()[k].gameFile, files.files()[k].backupName}));
        // Only the two ends of a pair change places; position k still means the same file in both
        // directions.
        EXPECT_EQ(restores[k], (CopyPair{saves[k].destination, saves[k].source}));
    }
    // The loop compares against the set's own names, so this pins one pair to literal ones: slot
    // 6, third file.
    EXPECT_EQ(saves[2], (CopyPair{"desktop.uo1", Native("Quorvale\\character6desktop.uo1")}));
}

TEST(CharacterSlotTest, backupFolderIsQuorvaleAndSlotsOutsideOneToTenDoNotExist) {
    EXPECT_EQ(BackupFolder(), "Quorvale");
    // 0 and 11 are the nearest numbers outside the range on either side.
    EXPECT_THROW(CharacterSlot(0), std::out_of_range);
    EXPECT_THROW(CharacterSlot(11), std::out_of_range);
}

} // namespace
} // namespace quorvale
