#pragma once

// Overwriting a file in place, for where a rename cannot do what a plain overwrite does, with its
// old contents kept until the new ones are whole.

#include "platform/DestinationPosix.h"

#include <filesystem>

namespace quorvale {

// Overwrites the replaced file `target.file` from its start with the whole of `contents`, which
// is at hand and whole: the source, or the temporary copy, flushed. Before the first byte is
// overwritten, the file's old contents are copied whole, flushed and named: beside it, in its
// folder `folder` (not open where this user may make no file there), as ".quorvale.XXXXXX.old",
// else in a folder of the user's own, "$XDG_STATE_HOME/quorvale" (by default
// "~/.local/state/quorvale"), as "NAME.XXXXXX.old" after the destination `destination`; it is
// this user's alone. Where the file system cannot promise the space that fallocate reserves
// (copy-on-write file systems, those without it), the new contents must fit into its free space;
// a full disk then refuses before a byte is overwritten. The file is written, cut to its new
// length and flushed with the ending signals held, so that none ends the program before it is
// whole, and the kept copy goes. If the writing fails, the old contents are written back, and the
// failure says so; if even that fails, it says that the file is damaged and names the kept copy,
// which stays, as it stays after a crash in the middle.
void WriteInPlace(int contents, const Destination& target, int folder,
                  const std::filesystem::path& destination);

} // namespace quorvale
