#pragma once

// The file of a copy's new contents, made beside the destination, and the ending signals that
// remove it when they end the program in the middle of a copy.

#include "platform/HandlePosix.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorvale {

// Removes a named temporary file when one of the ending signals (TERM at a logout or shutdown,
// HUP when its terminal goes, INT) comes during a copy, for the life of the object. A signal that
// the program ignores (HUP under nohup) stays ignored.
class EndingSignalsRemoveTemporary {
public:
    EndingSignalsRemoveTemporary();
    EndingSignalsRemoveTemporary(const EndingSignalsRemoveTemporary&) = delete;
    EndingSignalsRemoveTemporary& operator=(const EndingSignalsRemoveTemporary&) = delete;
    ~EndingSignalsRemoveTemporary();
};

// The file of the new contents, made in the destination's folder with `mode` as the kernel gives
// it (less the creation mask, or through the folder's default ACL). It is anonymous where the file
// system offers that, so that whatever ends the program, a SIGKILL or a power cut, leaves nothing;
// elsewhere it has a hidden name, which the ending signals remove first. It disappears again
// unless it is put in place of the destination.
class TemporaryFile {
public:
    TemporaryFile(int folder, mode_t mode);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool made() const { return file_.isOpen(); }
    int get() const { return file_.get(); }

    // Puts the file in place of `name` in its folder, replacing what stands there. An anonymous
    // file has no way to replace a name, so it takes a hidden name first for the rename: only
    // between those two calls does a SIGKILL leave a file behind. False, with errno, on failure.
    bool placeAs(const std::filesystem::path& name);

private:
    static int Make(int folder, mode_t mode, std::string& name);
    bool giveHiddenName();

    int folder_;
    std::string name_; // the hidden name, empty while the file has none
    FileDescriptor file_;
    bool placed_ = false;
};

} // namespace quorvale
