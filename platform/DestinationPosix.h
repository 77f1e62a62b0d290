#pragma once

// The destination of a copy as a plain overwrite meets it: the file that its links lead to, and
// what its folder allows.

#include "platform/HandlePosix.h"

#include <filesystem>
#include <sys/stat.h>

namespace quorvale {

// The destination of a copy as a plain overwrite opens it.
struct Destination {
    // The file replaced, open for writing; not open when there is none.
    FileDescriptor file;
    struct stat info;
    // The name that the new file takes by rename: the destination's own, or where its links lead;
    // empty when that name no longer holds the file opened, which is then written in place.
    std::filesystem::path name;
};

// Opens the destination as cp opens it: the kernel follows its links, so fs.protected_symlinks
// applies as it does to cp, and whatever a plain overwrite refuses is refused (a folder or other
// non-file, a file this user may not write, an immutable or append-only file, a read-only medium).
// With no file there, or a link that leads to no file, the copy makes a new file where the links
// lead, as opening it to be created would. `source` numbers a failure (see RaiseCopyFailure).
Destination OpenDestination(const std::filesystem::path& destination,
                            const std::filesystem::path& source);

// A folder that takes new entries but lets none be renamed or removed (append-only, chattr +a)
// would keep the temporary file for good: it is refused before anything is written.
void RefuseAppendOnly(const FileDescriptor& folder);

} // namespace quorvale
