#pragma once

#include <array>
#include <string>
#include <utility>

namespace quorvale {

// One of the ten character slots, numbered 1 to 10.
class CharacterSlot {
public:
    static constexpr int kCount = 10;

    // Throws std::out_of_range for a number outside 1 to 10.
    explicit CharacterSlot(int number);

    int number() const { return number_; }
    // "Character 1" to "Character 10".
    std::string caption() const;

    friend bool operator==(CharacterSlot, CharacterSlot) = default;

private:
    int number_;
};

enum class TransferDirection {
    Save,    // each game file is copied to its backup
    Restore, // each backup is copied to its game file
};

// A game file of a slot and the path of its backup.
struct SlotFile {
    std::string gameFile;
    std::string backupName;
};

// A copy to make: from `source` to `destination`.
struct CopyPair {
    std::string source;
    std::string destination;

    friend bool operator==(const CopyPair&, const CopyPair&) = default;
};

inline constexpr std::size_t kFilesPerSlot = 4;

// The four files of a slot in transfer order: "uo.cfg", "macros.txt", the slot's desktop file,
// "skillgrp.mul", each with its backup.
class SlotFileSet {
public:
    explicit SlotFileSet(CharacterSlot slot);

    const std::array<SlotFile, kFilesPerSlot>& files() const& { return files_; }
    // A temporary set hands its files over, so that a loop over them never dangles.
    std::array<SlotFile, kFilesPerSlot> files() && { return std::move(files_); }

private:
    std::array<SlotFile, kFilesPerSlot> files_;
};

// The separator that joins the backup folder and a backup's name on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The backup folder "Quorvale", directly under the current directory.
std::string BackupFolder();

// The folder that the copies of a transfer in `direction` land in: the backup folder for Save,
// the current directory, which holds the game files, for Restore.
std::string DestinationFolder(TransferDirection direction);

// "Quorvale", the separator, "character", the slot number and the game file's name.
std::string BackupName(CharacterSlot slot, const std::string& gameFile);

// The four copies of a transfer in transfer order: game file to backup for Save, backup to game
// file for Restore.
std::array<CopyPair, kFilesPerSlot> CopyPairs(const SlotFileSet& files,
                                              TransferDirection direction);

} // namespace quorvale
