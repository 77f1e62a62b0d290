#pragma once

#include <string>

namespace quorvale {

// Copies the whole of `source`, to its end, to `destination`, replacing a destination that exists.
// The bytes go to a temporary file beside the destination, which is flushed to disk and renamed
// over it, so a copy that fails leaves the destination exactly as it was: a copy is reported as
// failed only while it has changed nothing. The rename survives a crash once the destination's
// folder is flushed (FlushFolder), which a caller making several copies into one folder does once,
// after the last. Where a rename cannot replace the file as a plain
// overwrite would (another user's file, a folder this user may not change), the file is written
// in place instead, from contents already at hand, with its space reserved first. Raises Failure:
// 76 when a folder of either path is missing (a link to a folder that is gone is not missing), 53
// when the source is missing from a folder that exists, 75 for a file that is a link leading
// nowhere.
void CopyFile(const std::string& source, const std::string& destination);

// Flushes the entries of the folder `path`, so that the renames and new files in it survive a
// crash. It never fails: the changes stand whatever it meets, and what a failed flush risks is that
// a crash soon after shows the folder as it was before them, each file old or new but whole.
void FlushFolder(const std::string& path) noexcept;

// Creates the one folder `path`. Raises Failure when the folder cannot be made, also when a file
// or folder of that name is already there; a folder once made is never reported as not made.
void MakeFolder(const std::string& path);

} // namespace quorvale
