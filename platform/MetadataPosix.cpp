#include "platform/MetadataPosix.h"

#include "platform/FailurePosix.h"

#include <cerrno>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvale {
namespace {

// Whether a failure to give a file an owner, a group, permission bits or an extended attribute
// only says that this user may not give it (another's owner, a group this user is not in) or that
// the file system cannot keep it (FAT keeps no owner, mode or attributes). The copy then goes on
// without it, as a plain overwrite would. ENOTSUP is EOPNOTSUPP on Linux.
bool CannotKeep(int error) {
    switch (error) {
    case EPERM:
    case EACCES:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
    case ENODATA:
        return true;
    default:
        return false;
    }
}

// Raises the failure of a call that gives the file something of the replaced file, unless it only
// could not be kept.
void Tolerate(int result) {
    if (result != 0 && !CannotKeep(errno))
        RaiseError(errno);
}

// The whole of what a call that fills a buffer of a given size gives (a size of 0 asks for the size
// needed), asking again while it grows meanwhile (ERANGE). Nothing when the call fails in a way
// that CannotKeep allows.
template <typename Fill>
std::optional<std::string> Filled(Fill fill) {
    for (;;) {
        const ssize_t size = fill(nullptr, 0);
        if (size == 0)
            return std::string();
        std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        const ssize_t filled = size < 0 ? size : fill(bytes.data(), bytes.size());
        if (filled >= 0) {
            bytes.resize(static_cast<std::size_t>(filled));
            return bytes;
        }
        if (errno == ERANGE)
            continue;
        if (!CannotKeep(errno))
            RaiseError(errno);
        return std::nullopt;
    }
}

} // namespace

bool KeepOwner(int file, const struct stat& replaced) {
    struct stat made {};
    if (::fstat(file, &made) != 0)
        RaiseError(errno);
    if ((made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid) ||
        ::fchown(file, replaced.st_uid, replaced.st_gid) == 0)
        return true;
    // Not this user's to give: another's owner, a group this user is not in, or, inside a user
    // namespace (a sandbox), an owner that the namespace does not map (EINVAL, EOVERFLOW).
    if (errno == EPERM || errno == EACCES || errno == EINVAL || errno == EOVERFLOW)
        return false;
    if (!CannotKeep(errno))
        RaiseError(errno);
    return true;
}

void KeepAttributes(int file, int replaced) {
    const std::string names = Filled([&](char* buffer, std::size_t size) {
                                  return ::flistxattr(replaced, buffer, size);
                              }).value_or(std::string());
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const std::optional<std::string> value = Filled([&](char* buffer, std::size_t size) {
            return ::fgetxattr(replaced, name, buffer, size);
        });
        if (value)
            Tolerate(::fsetxattr(file, name, value->data(), value->size(), 0));
    }
    static constexpr char kAccessAcl[] = "system.posix_acl_access";
    if (::fgetxattr(replaced, kAccessAcl, nullptr, 0) < 0 && errno == ENODATA)
        Tolerate(::fremovexattr(file, kAccessAcl));
}

void KeepPermissionBits(int file, const struct stat& replaced) {
    Tolerate(::fchmod(file, replaced.st_mode & 07777));
}

void KeepWritableByOwner(int file) {
    struct stat made {};
    if (::fstat(file, &made) == 0 && (made.st_mode & S_IWUSR) == 0)
        Tolerate(::fchmod(file, (made.st_mode & 07777) | S_IWUSR));
}

} // namespace quorvale
