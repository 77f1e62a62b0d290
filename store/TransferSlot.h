#pragma once

#include "store/CharacterSlot.h"

#include <string>
#include <vector>

namespace quorvale {

// The title of the program's messages.
inline constexpr const char* kProgramTitle = "Quorvale";

// The question asked when a copy finds no backup folder.
inline constexpr const char* kMissingFolderPrompt =
    "The Quorvale Directory was not found in your UO directory, press OK to create it.";
inline constexpr const char* kMissingFolderTitle = "Error Reading Disk";
// Message-box style: the critical-stop icon (16) with the buttons OK and Cancel (1).
inline constexpr int kAskStyleOkCancelCritical = 17;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;

// Counts a local counter from 1 to 1,000,000 with nothing else to do: the pause after each step
// of a transfer. It does not sleep or handle events, and no optimiser may drop the count.
void BusyPause();

// What a transfer needs from around it. The window implements the questions, messages and the
// progress bar; the copy, the folder and the pause default to the platform's own.
class TransferServices {
public:
    TransferServices() = default;
    TransferServices(const TransferServices&) = delete;
    TransferServices& operator=(const TransferServices&) = delete;
    virtual ~TransferServices() = default;

    virtual void copyFile(const std::string& source, const std::string& destination);
    virtual void makeFolder(const std::string& path);
    virtual void pause();

    // A modal question; gives kAnswerOk, kAnswerCancel or another answer of the box.
    virtual int askUser(const std::string& prompt, int style, const std::string& title) = 0;
    // Shows `value` (0 to 100) on the progress bar at once, without returning to the event loop.
    virtual void setProgress(float value) = 0;
    // A message with the warning icon and an OK button.
    virtual void warn(const std::string& message, const std::string& title) = 0;
    // Ends the program at once.
    [[noreturn]] virtual void endProgram() = 0;
};

// A copy of a transfer that was passed over: the game file it was for, and why.
struct PassedOver {
    std::string gameFile;
    std::string reason;
};

// The text that names the copies passed over in a transfer of `slot` in `direction`, each with its
// reason, as the warning at the end of the transfer gives it.
std::string PassedOverReport(CharacterSlot slot, TransferDirection direction,
                             const std::vector<PassedOver>& passedOver);

// Saves or restores the four files of `slot`: each copy in transfer order, the bar stepping
// through 25, 50, 75 and 100 with a pause after each, then back to 0. A copy that finds no backup
// folder asks to create it: OK creates it and tries the copy again, any other answer ends the
// program. Every other failed copy is passed over and named in one warning at the end. A failure
// to create the folder leaves the transfer with the bar back at 0, unless the copy tried again
// finds the folder made all the same (by another copy of the program); the failure that leaves
// also names the copies passed over before it.
void TransferSlot(CharacterSlot slot, TransferDirection direction, TransferServices& services);

} // namespace quorvale
