#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/FileServices.h"
#include "platform/Paths.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <optional>
#include <random>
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

// A failure of a copy at `failed` (its source or its destination), numbered from what is on disk:
// when something was not found, 76 if a folder of either path is missing, otherwise 53 for the
// missing source. A folder or a file that is a link leading nowhere (into an unplugged medium, say)
// is not missing: it is there and cannot be made, so the copy fails with 75 instead of bringing
// the question about a missing folder.
[[noreturn]] void RaiseCopyFailure(int error, const fs::path& source, const fs::path& destination,
                                   const fs::path& failed) {
    if (error != ENOENT && error != ENOTDIR)
        Raise(NumberForError(error), error);
    bool folderMissing = false;
    for (const fs::path& folder : {FolderOf(source), FolderOf(destination)}) {
        if (IsFolder(folder))
            continue;
        if (IsLink(folder))
            Raise(kPathFileAccessError, error);
        folderMissing = true;
    }
    if (folderMissing)
        Raise(kPathNotFound, error);
    Raise(IsLink(failed) ? kPathFileAccessError : kFileNotFound, error);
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

// How often a call that was interrupted (EINTR) or told to try again (EAGAIN), or a write that
// moved nothing, is made again before the copy is a failure: a file system that never moves on
// must not hold the window for ever.
constexpr int kAttempts = 16;

// The signals that end the program from outside (TERM at a logout or shutdown, HUP when its
// terminal goes, INT), and the one named temporary file that the handler removes before the
// program ends, as a folder and a name in it. The handler makes only async-signal-safe calls.
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t pendingFolder = -1;
std::array<char, 32> pendingName{};
std::array<struct sigaction, kEndingSignals.size()> previousActions{};

void RemovePendingAndEnd(int signal) {
    const int savedError = errno;
    if (pendingFolder >= 0)
        ::unlinkat(pendingFolder, pendingName.data(), 0);
    // The signal then does what it did before the copy: as a rule, end the program.
    for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
        if (kEndingSignals[at] == signal)
            ::sigaction(signal, &previousActions[at], nullptr);
    }
    [[maybe_unused]] const int raised = ::raise(signal);
    errno = savedError;
}

// Names the temporary file for the handler; the name is in place before the folder says so.
void MarkPending(int folder, const std::string& name) {
    pendingFolder = -1;
    name.copy(pendingName.data(), pendingName.size() - 1);
    pendingName[std::min(name.size(), pendingName.size() - 1)] = '\0';
    pendingFolder = folder;
}

void ClearPending() {
    pendingFolder = -1;
}

// Removes a named temporary file when one of the ending signals comes during a copy, for the
// life of the object. A signal that the program ignores (HUP under nohup) stays ignored.
class EndingSignalsRemoveTemporary {
public:
    EndingSignalsRemoveTemporary() {
        struct sigaction removing {};
        removing.sa_handler = RemovePendingAndEnd;
        for (const int signal : kEndingSignals)
            sigaddset(&removing.sa_mask, signal);
        for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
            ::sigaction(kEndingSignals[at], nullptr, &previousActions[at]);
            installed_[at] = previousActions[at].sa_handler != SIG_IGN &&
                             ::sigaction(kEndingSignals[at], &removing, nullptr) == 0;
        }
    }
    EndingSignalsRemoveTemporary(const EndingSignalsRemoveTemporary&) = delete;
    EndingSignalsRemoveTemporary& operator=(const EndingSignalsRemoveTemporary&) = delete;
    ~EndingSignalsRemoveTemporary() {
        for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
            if (installed_[at])
                ::sigaction(kEndingSignals[at], &previousActions[at], nullptr);
        }
    }

private:
    std::array<bool, kEndingSignals.size()> installed_{};
};

// A fresh hidden name of fixed length, ".quorvale.XXXXXX": never longer than the longest name the
// file system allows, whatever the destination's name, and not to be guessed beforehand.
std::string HiddenName() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = ".quorvale.";
    for (int letter = 0; letter < 6; ++letter)
        name += kLetters[random() % kLetters.size()];
    return name;
}

// Whether the file system offers no anonymous file (O_TMPFILE): FAT, most FUSE and network file
// systems say so with EOPNOTSUPP, kernels that predate it with EISDIR.
bool AnonymousUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The file of the new contents, made in the destination's folder with `mode` as the kernel gives
// it (less the creation mask, or through the folder's default ACL). It is anonymous where the file
// system offers that, so that whatever ends the program, a SIGKILL or a power cut, leaves nothing;
// elsewhere it has a hidden name, which the ending signals remove first. It disappears again
// unless it is put in place of the destination.
class TemporaryFile {
public:
    TemporaryFile(int folder, mode_t mode)
        : folder_(folder)
        , file_(Make(folder, mode, name_)) {
        if (!name_.empty())
            MarkPending(folder_, name_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name_.empty() && !placed_)
            ::unlinkat(folder_, name_.c_str(), 0);
        ClearPending();
    }

    bool made() const { return file_.isOpen(); }
    int get() const { return file_.get(); }

    // Puts the file in place of `name` in its folder, replacing what stands there. An anonymous
    // file has no way to replace a name, so it takes a hidden name first for the rename: only
    // between those two calls does a SIGKILL leave a file behind. False, with errno, on failure.
    bool placeAs(const fs::path& name) {
        if (name_.empty() && !giveHiddenName())
            return false;
        placed_ = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
        if (placed_)
            ClearPending();
        return placed_;
    }

private:
    static int Make(int folder, mode_t mode, std::string& name) {
        const int anonymous = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (anonymous >= 0 || !AnonymousUnsupported(errno))
            return anonymous;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            name = HiddenName();
            const int named = ::openat(folder, name.c_str(),
                                       O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
            if (named >= 0)
                return named;
            if (errno != EEXIST)
                break;
        }
        name.clear(); // errno still tells why
        return -1;
    }

    bool giveHiddenName() {
        // An empty path needs a capability that most users lack; the file's entry in /proc does
        // not.
        const std::string entry = "/proc/self/fd/" + std::to_string(file_.get());
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::string name = HiddenName();
            if (::linkat(file_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
                ::linkat(AT_FDCWD, entry.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = std::move(name);
                MarkPending(folder_, name_);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int folder_;
    std::string name_; // the hidden name, empty while the file has none
    FileDescriptor file_;
    bool placed_ = false;
};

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
            Raise(NumberForError(error.value()), error.value());
        path = link.is_absolute() ? link : FolderOf(path) / link;
    }
}

// The destination of a copy as a plain overwrite opens it.
struct Destination {
    // The file replaced, open for writing; not open when there is none.
    FileDescriptor file;
    struct stat info;
    // The name that the new file takes by rename: the destination's own, or where its links lead;
    // empty when that name no longer holds the file opened, which is then written in place.
    fs::path name;
};

// Opens the destination as cp opens it: the kernel follows its links, so fs.protected_symlinks
// applies as it does to cp, and whatever a plain overwrite refuses is refused (a folder or other
// non-file, a file this user may not write, an immutable or append-only file, a read-only medium).
// With no file there, or a link that leads to no file, the copy makes a new file where the links
// lead, as opening it to be created would.
Destination OpenDestination(const fs::path& destination, const fs::path& source) {
    struct stat info {};
    // A pipe or device is refused before it is opened, since opening one may wait or act.
    if (::stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        Raise(kPathFileAccessError, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    FileDescriptor file(::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno != ENOENT)
            RaiseCopyFailure(errno, source, destination, destination);
        return {FileDescriptor(-1), {}, ResolveLinks(destination)};
    }
    if (::fstat(file.get(), &info) != 0)
        Raise(NumberForError(errno), errno);
    if (!S_ISREG(info.st_mode))
        Raise(kPathFileAccessError, EINVAL);
    // Not waiting was only for the opening; the writes wait as a plain overwrite's do.
    ::fcntl(file.get(), F_SETFL, 0);
    fs::path name = ResolveLinks(destination);
    struct stat named {};
    const bool same = ::lstat(name.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
                      named.st_ino == info.st_ino;
    return {std::move(file), info, same ? std::move(name) : fs::path()};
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

// Gives the temporary file the replaced file's owner and group. False when this user may not give
// them (another user's file, a group this user is not in): a rename would then take the file from
// its owner, which a plain overwrite never does. A file system that keeps no owners (FAT) gives
// every file the same, so there is nothing to give. The owner comes before the permission bits,
// since changing it clears set-id bits.
bool KeepOwner(int file, const struct stat& replaced) {
    struct stat made {};
    if (::fstat(file, &made) != 0)
        Raise(NumberForError(errno), errno);
    if ((made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid) ||
        ::fchown(file, replaced.st_uid, replaced.st_gid) == 0)
        return true;
    if (errno == EPERM || errno == EACCES)
        return false;
    if (!CannotKeep(errno))
        Raise(NumberForError(errno), errno);
    return true;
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
// keeps them. An access ACL that the folder's default ACL gave the new file goes again when the
// replaced file had none.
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

// A new file stays writable by its owner whatever the source's mode, so that a read-only game
// file never makes a backup that the next Save cannot replace.
void KeepWritableByOwner(int file) {
    struct stat made {};
    if (::fstat(file, &made) == 0 && (made.st_mode & S_IWUSR) == 0)
        Tolerate(::fchmod(file, (made.st_mode & 07777) | S_IWUSR));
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

bool TryAgain(int error) {
    return error == EINTR || error == EAGAIN;
}

// A copy that makes no progress, after kAttempts tries: a device that takes nothing more.
[[noreturn]] void RaiseStalled(int error) {
    Raise(kDeviceIoError, error);
}

bool KernelCopyUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Lets the kernel move the bytes: copy_file_range where the file systems allow it, sendfile else.
// The writeback of each chunk starts as soon as it is copied, so the disk writes while the copy
// goes on and the flush at the end has little left to do. Returns where neither goes further: a 0
// says the end of the source as its size tells it, which the plain reads after it check.
void KernelCopy(int source, int destination) {
    constexpr size_t kChunk = size_t{8} << 20;
    bool copyRange = true;
    off_t written = 0;
    for (int retries = 0;;) {
        const ssize_t copied =
            copyRange ? ::copy_file_range(source, nullptr, destination, nullptr, kChunk, 0)
                      : ::sendfile(destination, source, nullptr, kChunk);
        if (copied == 0)
            return;
        if (copied > 0) {
            // Only a hint: whatever it meets, the flush before the rename is what counts.
            ::sync_file_range(destination, written, copied, SYNC_FILE_RANGE_WRITE);
            written += copied;
            retries = 0;
            continue;
        }
        if (TryAgain(errno) && ++retries < kAttempts)
            continue;
        if (TryAgain(errno))
            RaiseStalled(errno);
        if (!KernelCopyUnsupported(errno))
            Raise(NumberForError(errno), errno);
        if (!copyRange)
            return;
        copyRange = false;
    }
}

// Writes all of `bytes`, however the system splits the writes; a write that moves nothing with
// bytes left is tried again a few times, then it is a failure.
void WriteAll(int destination, const char* bytes, std::size_t count) {
    for (int stalls = 0; count > 0;) {
        const ssize_t put = ::write(destination, bytes, count);
        if (put > 0) {
            bytes += put;
            count -= static_cast<std::size_t>(put);
            stalls = 0;
            continue;
        }
        if (put < 0 && !TryAgain(errno))
            Raise(NumberForError(errno), errno);
        if (++stalls == kAttempts)
            RaiseStalled(put < 0 ? errno : EIO);
    }
}

// Copies the source from where it stands to its end, as plain reads give it: every byte read is
// written.
void ReadToTheEnd(int source, int destination) {
    std::array<char, std::size_t{64} << 10> buffer;
    for (int retries = 0;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0 && TryAgain(errno) && ++retries < kAttempts)
            continue;
        if (got < 0 && TryAgain(errno))
            RaiseStalled(errno);
        if (got < 0)
            Raise(NumberForError(errno), errno);
        retries = 0;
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

// Whether the file system cannot reserve space ahead (FUSE without fallocate, NFS before 4.2):
// the bytes are then written without it, as a plain overwrite writes them.
bool ReservingUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Overwrites the replaced file, open as `destination`, with the whole of `contents` from its
// start, which is at hand already and flushed. The space the new bytes need is reserved first, so
// a full disk refuses before a byte is overwritten; then they are written, the file is cut to
// their length and flushed. A crash in the middle of the writes can leave a file part new and part
// old: this is why the rename is the rule and this the exception.
void WriteInPlace(int contents, int destination) {
    struct stat info {};
    if (::fstat(contents, &info) != 0 || ::lseek(contents, 0, SEEK_SET) != 0)
        Raise(NumberForError(errno), errno);
    if (info.st_size > 0 && ::fallocate(destination, FALLOC_FL_KEEP_SIZE, 0, info.st_size) != 0 &&
        !ReservingUnsupported(errno))
        Raise(NumberForError(errno), errno);
    CopyContents(contents, destination);
    const off_t length = ::lseek(destination, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(destination, length) != 0 || ::fsync(destination) != 0)
        Raise(NumberForError(errno), errno);
}

[[noreturn]] void RaiseMakeFolderFailure(int error) {
    if (error == ENOENT || error == ENOTDIR)
        Raise(kPathNotFound, error);
    Raise(error == EEXIST ? kPathFileAccessError : NumberForError(error), error);
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    const fs::path sourcePath(source);
    const fs::path destinationPath(destination);

    const FileDescriptor input(
        ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!input.isOpen())
        RaiseCopyFailure(errno, sourcePath, destinationPath, sourcePath);
    struct stat sourceInfo {};
    if (::fstat(input.get(), &sourceInfo) != 0)
        Raise(NumberForError(errno), errno);
    if (!S_ISREG(sourceInfo.st_mode))
        Raise(kPathFileAccessError, S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL);

    const Destination target = OpenDestination(destinationPath, sourcePath);
    const bool replacing = target.file.isOpen();

    // Everything that can fail comes before the new file is put in place, the folder's opening for
    // its flush too: a copy that is reported as failed has changed nothing.
    const FileDescriptor folder =
        target.name.empty() ? FileDescriptor(-1) : OpenFolder(FolderOf(target.name));
    if (!folder.isOpen() && !replacing)
        RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
    if (folder.isOpen())
        RefuseAppendOnly(folder);

    const EndingSignalsRemoveTemporary temporaryGoesFirst;
    // A replaced file's contents are private until it has the replaced file's owner, attributes
    // and permission bits. A new one takes the source's permission bits as cp gives them, through
    // the creation mask or the folder's default ACL, and stays writable by its owner.
    const mode_t mode = replacing ? S_IRUSR | S_IWUSR : (sourceInfo.st_mode & 0777) | S_IWUSR;
    TemporaryFile temporary(folder.get(), mode);
    if (!temporary.made()) {
        if (!replacing)
            RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
        // No file can be made beside the destination (a folder this user may not write), but the
        // file itself may be written: the source is what is at hand.
        WriteInPlace(input.get(), target.file.get());
        return;
    }
    const int output = temporary.get();
    // A replaced file keeps what a plain overwrite keeps: its owner and group, extended attributes
    // and permission bits. Where this user cannot give it its owner, it is written in place.
    const bool renaming = !replacing || KeepOwner(output, target.info);
    if (replacing && renaming) {
        KeepAttributes(output, target.file.get());
        Tolerate(::fchmod(output, target.info.st_mode & 07777));
    }
    if (!replacing)
        KeepWritableByOwner(output);

    CopyContents(input.get(), output);
    if (::fsync(output) != 0)
        Raise(NumberForError(errno), errno);
    if (renaming) {
        if (temporary.placeAs(target.name.filename())) {
            FlushEntries(folder);
            return;
        }
        if (!replacing)
            RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
        // The rename was refused (another's file in a sticky folder, a file that is a mount
        // point), though the file itself may be written.
    }
    WriteInPlace(output, target.file.get());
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
