#include "Failure.h"
#include "FileServices.h"
#include "PosixFailure.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

bool IsFolder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A failure of a copy, numbered from what is on disk: when something was not found, 76 if a
// folder of either path is missing, otherwise 53 for the missing source.
[[noreturn]] void RaiseCopyFailure(int error, const fs::path& source, const fs::path& target) {
    if (error != ENOENT && error != ENOTDIR)
        Raise(NumberForError(error), error);
    const bool foldersExist = IsFolder(FolderOf(source)) && IsFolder(FolderOf(target));
    Raise(foldersExist ? kFileNotFound : kPathNotFound, error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

// A template for mkostemp: a hidden name beside the destination, such as ".uo.cfg.XXXXXX".
std::string TemporaryTemplate(const fs::path& destination) {
    std::string name = ".";
    name += destination.filename().string();
    name += ".XXXXXX";
    return (FolderOf(destination) / name).string();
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

// Refuses what a plain overwrite of the existing `target` would refuse: a folder or other
// non-file, a file this user may not write, an immutable file, a read-only medium.
void CheckOverwritable(const fs::path& target, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        Raise(kPathFileAccessError, EISDIR);
    if (!S_ISREG(info.st_mode))
        Raise(kPathFileAccessError, EINVAL);
    const FileDescriptor probe(
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!probe.isOpen())
        Raise(NumberForError(errno), errno);
}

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
    if (replacing)
        CheckOverwritable(target, targetInfo);
    else if (errno != ENOENT)
        RaiseCopyFailure(errno, sourcePath, target);

    // Everything that can fail comes before the rename, the folder's opening for its flush too:
    // a copy that is reported as failed has changed nothing.
    const FileDescriptor folder = OpenFolder(FolderOf(target));
    if (!folder.isOpen())
        RaiseCopyFailure(errno, sourcePath, target);

    TemporaryFile temporary(target);
    FileDescriptor& output = temporary.file();
    if (!output.isOpen())
        RaiseCopyFailure(errno, sourcePath, target);
    // A replaced file keeps its permission bits and, where this user may give it away, its owner;
    // a new one takes the source's bits. The owner comes first, since changing it clears set-id
    // bits.
    if (replacing) {
        [[maybe_unused]] const int ownerKept =
            ::fchown(output.get(), targetInfo.st_uid, targetInfo.st_gid);
    }
    const mode_t mode = (replacing ? targetInfo.st_mode : sourceInfo.st_mode) & 07777;
    if (::fchmod(output.get(), mode) != 0)
        Raise(NumberForError(errno), errno);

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
