#pragma once

// Overwriting a file in place, for where a rename cannot do what a plain overwrite does.

namespace quorvale {

// Overwrites the replaced file, open as `destination`, with the whole of `contents` from its
// start, which is at hand already and flushed. The space the new bytes need is reserved first, so
// a full disk refuses before a byte is overwritten; then they are written, the file is cut to
// their length and flushed. A crash in the middle of the writes can leave a file part new and part
// old: this is why the rename is the rule and this the exception.
void WriteInPlace(int contents, int destination);

} // namespace quorvale
