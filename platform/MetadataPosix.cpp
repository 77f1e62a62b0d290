#include "platform/MetadataPosix.h"

#include "platform/FailurePosix.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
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

// The inode flags (chattr) that a file's owner may set, which a plain overwrite keeps, as it
// writes the same file: no dump, no access times, synchronous writes, compression or none, no
// copy on write, secure deletion, undeletion, no tail merging. Immutable and append-only are not
// among them: a file that has them refuses the copy.
constexpr std::array kOwnersInodeFlags = {FS_NODUMP_FL, FS_NOATIME_FL, FS_SYNC_FL,
                                          FS_COMPR_FL,  FS_NOCOMP_FL,  FS_NOCOW_FL,
                                          FS_SECRM_FL,  FS_UNRM_FL,    FS_NOTAIL_FL};

// The ids that the system shows for an owner and a group that a user namespace does not map: a
// setting of the whole system, the same in every namespace.
struct OverflowIds {
    uid_t owner = 65534;
    gid_t group = 65534;
};

OverflowIds ReadOverflowIds() {
    OverflowIds ids;
    std::ifstream("/proc/sys/fs/overflowuid") >> ids.owner;
    std::ifstream("/proc/sys/fs/overflowgid") >> ids.group;
    return ids;
}

// Whether this process runs in a user namespace that may leave ids unmapped: any but the system's
// first, which maps every id to itself ("0 0 4294967295").
bool InUserNamespace() {
    std::ifstream map("/proc/self/uid_map");
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
    std::string more;
    if (!(map >> inside >> outside >> count))
        return false;
    return inside != 0 || outside != 0 || count != 4294967295ULL || static_cast<bool>(map >> more);
}

// Whether the replaced file's owner or group is shown as one that this user namespace does not
// map. The namespace may map the overflow id itself to another user of the system (rootless
// containers map subordinate ids), so that giving it would give the file to that stranger.
bool ShownAsUnmapped(const struct stat& replaced) {
    static const OverflowIds ids = ReadOverflowIds();
    return (replaced.st_uid == ids.owner || replaced.st_gid == ids.group) && InUserNamespace();
}

} // namespace

bool KeepOwner(int file, const struct stat& replaced) {
    struct stat made {};
    if (::fstat(file, &made) != 0)
        RaiseError(errno);
    if (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid)
        return true;
    if (ShownAsUnmapped(replaced))
        return false;
    if (::fchown(file, replaced.st_uid, replaced.st_gid) == 0)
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

void KeepInodeFlags(int file, int replaced) {
    // The requests are declared with a long, though the kernel reads and writes an int.
    int old = 0;
    if (::ioctl(replaced, FS_IOC_GETFLAGS, &old) != 0)
        return;
    int kept = 0;
    for (const int flag : kOwnersInodeFlags)
        kept |= old & flag;
    int flags = 0;
    if (kept == 0 || ::ioctl(file, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    // The new file is on the file system of the replaced one, which kept these flags; should it
    // refuse them all the same, the file is copied without them, as they change no byte of it.
    flags |= kept;
    ::ioctl(file, FS_IOC_SETFLAGS, &flags);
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
