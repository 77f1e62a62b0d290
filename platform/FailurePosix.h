#pragma once

// The failure numbers of POSIX system errors, for the POSIX side of the platform services.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorvale {

// The failure number of a system error code (errno) that names no missing path: 70, 61, 57 or 75.
int NumberForError(int error);

// Raises failure `number` for the system error `error` (see RaiseSystemError).
[[noreturn]] void Raise(int number, int error);

// Raises the failure that the system error `error` is numbered by NumberForError.
[[noreturn]] void RaiseError(int error);

// Raises the same failure, with `file` as its file at fault (none where it is empty).
[[noreturn]] void RaiseErrorOf(int error, const std::string& file);

// A failure of a copy at `failed` (its source or its destination), numbered from what is on disk,
// with `failed` as its file at fault. When something was not found: 53 for a source missing from
// a folder that is there, whatever the destination's folder, since a copy meets its source first
// (so a Save from a folder without the game's files asks for no backup folder); otherwise 76 if a
// folder of either path is missing. A folder or a file that is a link leading nowhere (into an
// unplugged medium, say) is not missing: it is there and cannot be made, so the copy fails with 75
// instead of bringing the question about a missing folder.
[[noreturn]] void RaiseCopyFailure(int error, const std::filesystem::path& source,
                                   const std::filesystem::path& destination,
                                   const std::filesystem::path& failed);

// Raises 75 for what stands at `path` but is no file to copy (a folder, a pipe, a device), with
// `path` as its file at fault.
[[noreturn]] void RaiseNotAFile(const std::filesystem::path& path, mode_t mode);

// A failure to make a folder: 76 when the folder that would hold it is missing, 75 when something
// of its name is there already.
[[noreturn]] void RaiseMakeFolderFailure(int error);

} // namespace quorvale
