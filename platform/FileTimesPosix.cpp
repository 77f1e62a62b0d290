/*
 * Asks stat for a file's last write time and rescales it to the system clock's own duration; a
 * folder or other non-regular file gives nothing.
 */
#include "platform/FileTimes.h"

#include <sys/stat.h>

namespace quorvale {

std::optional<FileTime> LastWritten(const std::string& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto since = std::chrono::seconds(status.st_mtim.tv_sec) +
                       std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return FileTime(std::chrono::duration_cast<FileTime::duration>(since));
}

} // namespace quorvale
