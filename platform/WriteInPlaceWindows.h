#pragma once

// Overwriting a file in place, for where a replace cannot do what a plain overwrite does, with
// the old contents kept until the new ones are whole. Windows builds only.

#include "platform/ApiWindows.h"

#include <cstdint>
#include <string>

namespace quorvale {

// Whether a replace refused with `error` may still be done as a plain overwrite does it, in
// place: another program holds the file with read and write sharing, or holds its new copy, or
// the folder lets no file be replaced although the file may be written.
bool MayWriteInPlace(DWORD error);

// Overwrites the existing file `target` in place with the `size` bytes of `content`. First a
// whole copy of the old contents is made and flushed, "NAME.quorvale-old" beside the file where
// its folder allows it, else in the user's own folder (%LOCALAPPDATA%\Quorvale); a file whose
// old contents cannot be read (held by a program that shares writing but not reading) is not
// overwritten. The part past the old end is written next, so that a full disk refuses before a
// byte of the old contents is overwritten. When the writing fails, the old contents are written
// back; when even that fails, the copy stays and the failure names it. The copy goes once the new
// contents are whole, and a kill in the middle leaves it. A failure is raised on `name`, the
// destination as the caller gave it.
void WriteInPlace(HANDLE content, std::uint64_t size, const std::wstring& target,
                  const std::string& name);

} // namespace quorvale
