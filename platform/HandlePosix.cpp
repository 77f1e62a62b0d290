/*
 * Opens folders as descriptors and flushes their entries with fsync, whose result is dropped; a
 * folder that did not open is skipped.
 */
#include "platform/HandlePosix.h"

#include <fcntl.h>

namespace quorvale {

FileDescriptor OpenFolder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void FlushEntries(const FileDescriptor& folder) noexcept {
    if (folder.isOpen()) {
        [[maybe_unused]] const int flushed = ::fsync(folder.get());
    }
}

} // namespace quorvale
