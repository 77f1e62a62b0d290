#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/FileServices.h"
#include "platform/Paths.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A failure of a copy, numbered from what is on disk: when something was not found, 76 if a
// folder of either path is missing, otherwise 53 for the missing source. A folder that is a link
// leading nowhere (into an unplugged medium, say) is not missing: it is there and cannot be made,
// so the copy fails with 75 instead of bringing the question about a missing folder.
[[noreturn]] void RaiseCopyFailure(int error, const fs::path& source, const fs::path& target) {
    if (error != ENOENT && error != ENOTDIR)
        Raise(NumberForError(error), error);
    bool folderMissing = false;
    for (const fs::path& folder : {FolderOf(source), FolderOf(target)}) {
        if (IsFolder(folder))
            continue;
        if (IsLink(folder))
            Raise(kPathFileAccessError, error);
        folderMissing = true;
    }
    Raise(folderMissing ? kPathNotFound : kFileNotFound, error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

    // Closes now and tells whether the system reported no error (errno says which otherwise).
    bool close() { return ::close(std::exchange(descriptor_, -1)) == 0; }

private:
    int descriptor_;
};

// A folder opened for the flush of its entries.
FileDescriptor OpenFolder(const fs::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Flushes a folder's entries, so that a rename or a new entry in it survives a crash. It comes
// after the change, which stands by then whatever the flush meets: so a failure here does not
// make the change a failure. What it risks is that a crash soon after shows the folder as it was
// before the change: the old file, whole, or no new folder.
void FlushEntries(const FileDescriptor& folder) {
    [[maybe_unused]] const int flushed = ::fsync(folder.get());
}

// A folder that takes new entries but lets none be renamed or removed (append-only, chattr +a)
// would keep the temporary file for good: it is refused before anything is written.
void RefuseAppendOnly(const FileDescriptor& folder) {
    int flags = 0; // the request is declared with a long, though the kernel writes an int
    if (::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0)
        Raise(kPermissionDenied, EPERM);
}

// A hidden name of fixed length beside the destination, ".quorvale.XXXXXX" for mkostemp: never
// longer than the longest name the file system allows, whatever the destination's name.
std::string TemporaryTemplate(const fs::path& destination) {
    return (FolderOf(destination) / ".quorvale.XXXXXX").string();
}

// A fresh file beside the destination that disappears again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& destination)
        : path_(TemporaryTemplate(destination))
        , file_(::mkostemp(path_.data(), O_CLOEXEC))
        , created_(file_.isOpen()) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (created_ && !renamed_)
            ::unlink(path_.c_str());
    }

    FileDescriptor& file() { return file_; }

    bool renameOver(const fs::path& destination) {
        renamed_ = ::rename(path_.c_str(), destination.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    FileDescriptor file_;
    bool created_;
    bool renamed_ = false;
};

// Follows a chain of symbolic links to the file that a plain overwrite would write to.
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
            Raise(NumberForError(error.value()), error.value());
        path = link.is_absolute() ? link : FolderOf(path) / link;
    }
}

// Opens the existing `target` as a plain overwrite would, and so refuses what that would refuse:
// a folder or other non-file, a file this user may not write, an immutable or append-only file, a
// read-only medium. Nothing is written through it; it is where the replaced file's attributes are
// read from.
FileDescriptor OpenReplaced(const fs::path& target, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        Raise(kPathFileAccessError, EISDIR);
    if (!S_ISREG(info.st_mode))
        Raise(kPathFileAccessError, EINVAL);
    FileDescriptor replaced(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!replaced.isOpen())
        Raise(NumberForError(errno), errno);
    return replaced;
}

// Whether a failure to give the temporary file an owner, a group, permission bits or an extended
// attribute only says that this user may not give it (another's owner, a group this user is not
// in) or that the file system cannot keep it (FAT keeps no owner, mode or attributes). The copy
// then goes on without it, as a plain overwrite would. ENOTSUP is EOPNOTSUPP on Linux.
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

// Raises the failure of a call that gives the temporary file something of the replaced file,
// unless it only could not be kept.
void Tolerate(int result) {
    if (result != 0 && !CannotKeep(errno))
        Raise(NumberForError(errno), errno);
}

// The replaced file's owner and group where this user may give them (root may), else its group
// alone where this user belongs to it. The owner comes before the permission bits, since changing
// it clears set-id bits.
void KeepOwner(int file, const struct stat& replaced) {
    if (::fchown(file, replaced.st_uid, replaced.st_gid) != 0)
        Tolerate(::fchown(file, static_cast<uid_t>(-1), replaced.st_gid));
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
            Raise(NumberForError(errno), errno);
        return std::nullopt;
    }
}

// Gives the temporary file the replaced file's extended attributes, its access ACL
// (system.posix_acl_access) among them, as far as this user may set them and the file system
// keeps them.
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
}

// The process's file-creation mask. Reading it means setting it for a moment; no other thread of
// this program creates files meanwhile.
mode_t CreationMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, which is reported like a
// full disk, rather than end the program with SIGXFSZ in the middle of a copy.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

bool KernelCopyUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Lets the kernel move the bytes: copy_file_range where the file systems allow it, sendfile else.
// The writeback of each chunk starts as soon as it is copied, so the disk writes while the copy
// goes on and the flush at the end has little left to do. Returns where neither goes further.
void KernelCopy(int source, int destination) {
    constexpr size_t kChunk = size_t{8} << 20;
    bool copyRange = true;
    off_t written = 0;
    for (;;) {
        const ssize_t copied =
            copyRange ? ::copy_file_range(source, nullptr, destination, nullptr, kChunk, 0)
                      : ::sendfile(destination, source, nullptr, kChunk);
        if (copied == 0)
            return;
        if (copied > 0) {
            // Only a hint: whatever it meets, the flush before the rename is what counts.
            ::sync_file_range(destination, written, copied, SYNC_FILE_RANGE_WRITE);
            written += copied;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!KernelCopyUnsupported(errno))
            Raise(NumberForError(errno), errno);
        if (!copyRange)
            return;
        copyRange = false;
    }
}

// Writes all of `bytes`, however the system splits the writes.
void WriteAll(int destination, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(destination, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            Raise(NumberForError(errno), errno);
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

// Copies the source from where it stands to its end, as plain reads give it: every byte read is
// written.
void ReadToTheEnd(int source, int destination) {
    std::array<char, std::size_t{64} << 10> buffer;
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Raise(NumberForError(errno), errno);
        WriteAll(destination, buffer.data(), static_cast<std::size_t>(got));
    }
}

// The kernel's copy stops at the size that the file system reports, which may be short of the
// contents: a file on procfs reports 0, and FUSE or network file systems may report a stale size.
// So plain reads go on from where it stopped until they meet the real end of the source.
void CopyContents(int source, int destination) {
    const FileSizeSignalIgnored sizeLimitIsAFailure;
    KernelCopy(source, destination);
    ReadToTheEnd(source, destination);
}

[[noreturn]] void RaiseMakeFolderFailure(int error) {
    if (error == ENOENT || error == ENOTDIR)
        Raise(kPathNotFound, error);
    Raise(error == EEXIST ? kPathFileAccessError : NumberForError(error), error);
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    const fs::path sourcePath(source);
    const fs::path target = ResolveLinks(destination);

    const FileDescriptor input(
        ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!input.isOpen())
        RaiseCopyFailure(errno, sourcePath, target);
    struct stat sourceInfo {};
    if (::fstat(input.get(), &sourceInfo) != 0)
        Raise(NumberForError(errno), errno);
    if (!S_ISREG(sourceInfo.st_mode))
        Raise(kPathFileAccessError, S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL);

    struct stat targetInfo {};
    const bool replacing = ::lstat(target.c_str(), &targetInfo) == 0;
    if (!replacing && errno != ENOENT)
        RaiseCopyFailure(errno, sourcePath, target);
    const FileDescriptor replaced =
        replacing ? OpenReplaced(target, targetInfo) : FileDescriptor(-1);

    // Everything that can fail comes before the rename, the folder's opening for its flush too:
    // a copy that is reported as failed has changed nothing.
    const FileDescriptor folder = OpenFolder(FolderOf(target));
    if (!folder.isOpen())
        RaiseCopyFailure(errno, sourcePath, target);
    RefuseAppendOnly(folder);

    TemporaryFile temporary(target);
    FileDescriptor& output = temporary.file();
    if (!output.isOpen())
        RaiseCopyFailure(errno, sourcePath, target);
    // A replaced file keeps what a plain overwrite keeps: its owner, group, extended attributes
    // and permission bits, as far as this user may give them. A new one takes the source's
    // permission bits less the creation mask, as cp gives them.
    if (replacing) {
        KeepOwner(output.get(), targetInfo);
        KeepAttributes(output.get(), replaced.get());
    }
    const mode_t mode =
        replacing ? targetInfo.st_mode & 07777 : sourceInfo.st_mode & 07777 & ~CreationMask();
    Tolerate(::fchmod(output.get(), mode));

    CopyContents(input.get(), output.get());
    if (::fsync(output.get()) != 0 || !output.close())
        Raise(NumberForError(errno), errno);
    if (!temporary.renameOver(target))
        RaiseCopyFailure(errno, sourcePath, target);
    FlushEntries(folder);
}

void MakeFolder(const std::string& path) {
    // The parent is opened for its flush first, so that a folder once made is never reported as
    // not made.
    const FileDescriptor parent = OpenFolder(FolderOf(path));
    if (!parent.isOpen() || ::mkdir(path.c_str(), 0777) != 0)
        RaiseMakeFolderFailure(errno);
    FlushEntries(parent);
}

} // namespace quorvale
