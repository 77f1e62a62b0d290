#pragma once

#include "store/CharacterSlot.h"
#include "store/System.h"
#include "store/WindowSide.h"

#include <string>
#include <vector>

namespace quorvale {

// The question asked when a copy finds no backup folder.
inline constexpr const char* kMissingFolderPrompt =
    "The Quorvale Directory was not found in your UO directory, press OK to create it.";
inline constexpr const char* kMissingFolderTitle = "Error Reading Disk";

// A copy of a transfer that was passed over: the file at fault (the backup that a Restore could
// not read, say), or the game file that the copy was for where the failure names none, and why.
struct PassedOver {
    std::string file;
    std::string reason;
};

// The text that names the copies passed over in a transfer of `slot` in `direction`, each with its
// reason, as the report at the end of the transfer gives it: "Some files of Character 2 were not
// saved", or "None of the files of Character 2 were saved" when `noneCopied`.
std::string PassedOverReport(CharacterSlot slot, TransferDirection direction,
                             const std::vector<PassedOver>& passedOver, bool noneCopied);

// The end of a sentence that tells where the program looked for the game's files: " in the folder
// Quorvale was started in: "/home/player".", naming the current folder `folder` where it is known.
// A Quorvale started elsewhere, from the desktop's menu say, looks in the wrong folder.
std::string InTheStartFolder(const std::string& folder);

// Saves or restores the four files of `slot`: each copy in transfer order, the bar stepping
// through 25, 50, 75 and 100 with a pause after each, then back to 0. The folder that the copies
// land in is flushed once, after the last of them, when any was made. A copy that finds no backup
// folder asks to create it: OK creates it and tries the copy again, any other answer ends the
// program. Every other failed copy is passed over and named in one report at the end, which a Save
// that finds none of the game's files ends with the folder it looked in. A failure to create the
// folder leaves the transfer with the bar back at 0, unless the copy tried again finds the folder
// made all the same (by another copy of the program); the failure that leaves also names the
// copies passed over before it.
void TransferSlot(CharacterSlot slot, TransferDirection direction, System& system,
                  WindowSide& window);

} // namespace quorvale
