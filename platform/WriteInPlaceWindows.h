#pragma once

// Overwriting a file in place, for where a replace cannot do what a plain overwrite does. Windows
// builds only.

#include "platform/ApiWindows.h"

#include <cstdint>
#include <string>

namespace quorvale {

// Whether a replace refused with `error` may still be done as a plain overwrite does it, in
// place: another program holds the file with read and write sharing, or holds its new copy, or
// the folder lets no file be replaced although the file may be written.
bool MayWriteInPlace(DWORD error);

// Overwrites the existing file `target` in place with the `size` bytes of `content`. The part
// past the file's old end is written first, so that a full disk refuses before a byte of the old
// contents is overwritten; a crash in the middle of what follows leaves a file of old and new
// bytes. A failure is raised on `name`, the destination as the caller gave it.
void WriteInPlace(HANDLE content, std::uint64_t size, const std::wstring& target,
                  const std::string& name);

} // namespace quorvale
