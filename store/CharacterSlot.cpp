/*
 * Works out which files a transfer copies for a slot, and under what names. SlotFileSet pairs each
 * game file of a range-checked slot with a backup name that carries the slot number, and CopyPairs
 * turns those pairs round to suit the direction. Nothing here touches the disk, and the paths are
 * relative to the current directory.
 */
#include "store/CharacterSlot.h"

#include <stdexcept>

namespace quorvale {

CharacterSlot::CharacterSlot(int number)
    : number_(number) {
    if (number < 1 || number > kCount)
        throw std::out_of_range("no character slot " + std::to_string(number));
}

std::string CharacterSlot::caption() const {
    return "Character " + std::to_string(number_);
}

namespace {

// Slots 1 to 5 use "desktop.uo1" to "desktop.uo5", and slots 6 to 10 use them again.
std::string DesktopFile(CharacterSlot slot) {
    constexpr int kDesktopFiles = 5;
    // Slot 7 gives (7 - 1) % 5 + 1 = 2 and so shares "desktop.uo2" with slot 2; their backups stay
    // apart because BackupName adds the slot number.
    return "desktop.uo" + std::to_string((slot.number() - 1) % kDesktopFiles + 1);
}

} // namespace

SlotFileSet::SlotFileSet(CharacterSlot slot) {
    const std::array<std::string, kFilesPerSlot> gameFiles = {"uo.cfg", "macros.txt",
                                                              DesktopFile(slot), "skillgrp.mul"};
    for (std::size_t k = 0; k < kFilesPerSlot; ++k)
        files_[k] = {gameFiles[k], BackupName(slot, gameFiles[k])};
}

std::string BackupFolder() {
    return "Quorvale";
}

std::string DestinationFolder(TransferDirection direction) {
    return direction == TransferDirection::Save ? BackupFolder() : ".";
}

std::string BackupName(CharacterSlot slot, const std::string& gameFile) {
    return BackupFolder() + kPathSeparator + "character" + std::to_string(slot.number()) + gameFile;
}

std::array<CopyPair, kFilesPerSlot> CopyPairs(const SlotFileSet& files,
                                              TransferDirection direction) {
    std::array<CopyPair, kFilesPerSlot> pairs;
    // Pair k belongs to file k, which TransferSlot relies on when it names the game file of a
    // failed copy.
    for (std::size_t k = 0; k < kFilesPerSlot; ++k) {
        const SlotFile& file = files.files()[k];
        if (direction == TransferDirection::Save)
            pairs[k] = {file.gameFile, file.backupName};
        else
            pairs[k] = {file.backupName, file.gameFile};
    }
    return pairs;
}

} // namespace quorvale
