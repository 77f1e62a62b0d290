#include "platform/DestinationPosix.h"

#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/PathsPosix.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <system_error>
#include <utility>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Follows a chain of symbolic links to the name that they lead to.
fs::path ResolveLinks(fs::path path) {
    constexpr int kMaxLinks = 40;
    for (int hops = 0;; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        if (hops == kMaxLinks)
            Raise(kPathFileAccessError, ELOOP);
        fs::path link = fs::read_symlink(path, error);
        if (error)
            RaiseError(error.value());
        path = link.is_absolute() ? link : FolderOf(path) / link;
    }
}

} // namespace

Destination OpenDestination(const fs::path& destination, const fs::path& source) {
    struct stat info {};
    // A pipe or device is refused before it is opened, since opening one may wait or act.
    if (::stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        RaiseNotAFile(destination, info.st_mode);
    FileDescriptor file(::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno != ENOENT)
            RaiseCopyFailure(errno, source, destination, destination);
        return {FileDescriptor(-1), {}, ResolveLinks(destination)};
    }
    if (::fstat(file.get(), &info) != 0)
        RaiseError(errno);
    if (!S_ISREG(info.st_mode))
        RaiseNotAFile(destination, info.st_mode);
    // Not waiting was only for the opening; the writes wait as a plain overwrite's do.
    ::fcntl(file.get(), F_SETFL, 0);
    fs::path name = ResolveLinks(destination);
    struct stat named {};
    const bool same = ::lstat(name.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
                      named.st_ino == info.st_ino;
    return {std::move(file), info, same ? std::move(name) : fs::path()};
}

void RefuseAppendOnly(const FileDescriptor& folder) {
    int flags = 0; // the request is declared with a long, though the kernel writes an int
    if (::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0)
        Raise(kPermissionDenied, EPERM);
}

} // namespace quorvale
