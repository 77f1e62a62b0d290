#include "platform/WriteInPlacePosix.h"

#include "platform/BytesPosix.h"
#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/TemporaryFilePosix.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// The folder of the user's own that keeps the old contents of a file written in place where its
// own folder takes no new file: "$XDG_STATE_HOME/quorvale", by default "~/.local/state/quorvale".
// Empty when neither variable names a folder.
fs::path StateFolder() {
    // The program sets no variable, so nothing changes the environment while it is read.
    const char* state = std::getenv("XDG_STATE_HOME"); // NOLINT(concurrency-mt-unsafe)
    if (state != nullptr && state[0] == '/')
        return fs::path(state) / "quorvale";
    const char* home = std::getenv("HOME"); // NOLINT(concurrency-mt-unsafe)
    if (home != nullptr && home[0] == '/')
        return fs::path(home) / ".local" / "state" / "quorvale";
    return {};
}

// The folder of the user's own, as the player knows it, where neither variable names one.
constexpr char kStateFolderByDefault[] = "~/.local/state/quorvale";

// Opens the folder `folder`, made where it is missing, with the folders above it, for this user
// alone (mode 0700), so that what it keeps of another user's file is read by nobody else. Where
// it cannot be, the first folder that could not be made says why (a read-only home): the folders
// under it fail only as missing.
int OpenOwnFolder(const fs::path& folder) {
    if (folder.empty())
        throw Failure(kPathFileAccessError, "neither XDG_STATE_HOME nor HOME names a folder");
    int error = 0;
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), S_IRWXU) != 0 && errno != EEXIST && error == 0)
            error = errno;
    }
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        RaiseError(error != 0 ? error : errno);
    return opened;
}

// Overwrites `file` from its start with the whole of `contents` from its start, cuts it to that
// length and flushes it.
void Overwrite(int contents, int file) {
    if (::lseek(contents, 0, SEEK_SET) != 0 || ::lseek(file, 0, SEEK_SET) != 0)
        RaiseError(errno);
    CopyContents(contents, file);
    const off_t length = ::lseek(file, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(file, length) != 0 || ::fsync(file) != 0)
        RaiseError(errno);
}

// A complete copy of a file's old contents, flushed and named, for as long as the file is written
// in place. It goes with the object, unless the old contents could not be written back. A failure
// to read the old contents is named by the file, `destination` as the caller named it.
class KeptCopy {
public:
    KeptCopy(const Destination& target, int folder, const fs::path& destination);
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    ~KeptCopy() {
        if (!stays_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }

    // Writes the old contents back over `file`: true once they are back. Else the copy stays.
    bool writeBack(int file) {
        try {
            Overwrite(copy_->get(), file);
            return true;
        } catch (const Failure&) {
            stays_ = true;
            return false;
        }
    }

    // Where the player finds the copy: beside the file, relative as its path is, or in the
    // folder of the user's own.
    const fs::path& path() const { return path_; }

private:
    // Gives the copy, made in the folder `where`, the old contents of `old`, the file
    // `destination`, flushed, and its name, `prefix` and six letters, which outlasts a crash.
    void fill(int old, const fs::path& destination, const fs::path& where,
              const std::string& prefix);

    std::optional<FileDescriptor> ownFolder_;
    std::optional<TemporaryFile> copy_;
    int folder_ = -1;
    std::string name_;
    fs::path path_;
    bool stays_ = false;
};

KeptCopy::KeptCopy(const Destination& target, int folder, const fs::path& destination) {
    // The file is open for writing only, as a plain overwrite opens it: it is read through a
    // descriptor of its own.
    const FileDescriptor old(::open(("/proc/self/fd/" + std::to_string(target.file.get())).c_str(),
                                    O_RDONLY | O_CLOEXEC));
    if (!old.isOpen())
        RaiseError(errno);
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
    if (folder >= 0)
        copy_.emplace(folder, kOwnerOnly);
    if (copy_ && !copy_->made() && !FolderTakesNoNewFile(errno))
        RaiseError(errno);
    if (copy_ && copy_->made()) {
        folder_ = folder;
        fill(old.get(), destination, target.name.parent_path(), ".quorvale.");
        return;
    }
    // What fails in the user's own folder is named by that folder: its disk may be full, say,
    // where the file's own has room. Only the reading of the old contents is the file's.
    const fs::path where = StateFolder();
    const fs::path& name = target.name.empty() ? destination : target.name;
    try {
        folder_ = ownFolder_.emplace(OpenOwnFolder(where)).get();
        if (!copy_.emplace(folder_, kOwnerOnly).made())
            RaiseError(errno);
        fill(old.get(), destination, where, name.filename().string() + ".");
    } catch (Failure& failure) {
        if (failure.file().empty())
            failure.setFile(where.empty() ? kStateFolderByDefault : where.string());
        throw;
    }
}

void KeptCopy::fill(int old, const fs::path& destination, const fs::path& where,
                    const std::string& prefix) {
    CopyContents(old, copy_->get(), destination.string());
    if (::fsync(copy_->get()) != 0)
        RaiseError(errno);
    name_ = copy_->keep(prefix);
    if (name_.empty())
        RaiseError(errno);
    path_ = where / name_;
    // Its name must outlast a crash before the first byte of the file is overwritten.
    if (::fsync(folder_) != 0) {
        const int error = errno;
        ::unlinkat(folder_, name_.c_str(), 0);
        RaiseError(error);
    }
}

// Whether the file system overwrites a file's blocks where they stand, so that the space that
// fallocate reserves holds for the whole write. Copy-on-write file systems (btrfs, XFS with
// shared extents, ZFS) write each block anew, so a reservation over blocks that are there takes
// nothing; of FUSE and network file systems nothing is known.
bool OverwritesInPlace(const struct statfs& disk) {
    return disk.f_type == EXT4_SUPER_MAGIC || disk.f_type == TMPFS_MAGIC ||
           disk.f_type == MSDOS_SUPER_MAGIC;
}

// Whether the file system cannot reserve space ahead (FUSE without fallocate, NFS before 4.2).
bool ReservingUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Gives back the blocks that a failed reservation took past the end of `file`, which held
// `before` as it was: ext4 keeps what fallocate took before it met the full disk. Cutting the
// file to the length it has frees what lies past its end on every file system and leaves its
// bytes as they are; it is done only where blocks were taken and the length is still the old one.
void GiveBackReservation(int file, const struct stat& before) {
    struct stat now {};
    if (::fstat(file, &now) == 0 && now.st_blocks > before.st_blocks &&
        now.st_size == before.st_size)
        ::ftruncate(file, before.st_size);
}

// The blocks that ext4 may take for its own records of `blocks` new blocks of data, besides the
// data: it maps them by a tree of 12-byte extents, and where the free space lies in single blocks
// each new block is an extent of its own. A tree block holds at least 84 extents (in blocks of
// 1 KiB, the smallest), so the leaves, the levels above them and one block for each of at most
// five levels where the tree grows stay under one block in 64 and 8 more. Elsewhere it is a
// small margin, for whatever records the file system keeps among its data.
unsigned long long RecordBlocksFor(unsigned long long blocks) {
    return blocks == 0 ? 0 : blocks / 64 + 8;
}

// Whether new contents of `size` bytes fit into the free space of `disk` beside what the file,
// which holds `before`, has already: the blocks it holds where it is overwritten in place, and
// room for the records of the new blocks. A file system that tells no size (some FUSE ones) has
// room.
bool HasRoomFor(const struct statfs& disk, const struct stat& before, off_t size) {
    const auto block =
        static_cast<unsigned long long>(disk.f_frsize > 0 ? disk.f_frsize : disk.f_bsize);
    if (disk.f_blocks == 0 || block == 0)
        return true;
    // Blocks of 512 bytes; only a file system that overwrites where they stand writes them again.
    const unsigned long long held =
        OverwritesInPlace(disk) ? static_cast<unsigned long long>(before.st_blocks) * 512 : 0;
    const auto wanted = static_cast<unsigned long long>(size);
    const unsigned long long blocks = wanted > held ? (wanted - held + block - 1) / block : 0;
    return disk.f_bavail >= blocks + RecordBlocksFor(blocks);
}

// Takes the space that new contents of `size` bytes need in `file` before a byte of it is
// overwritten, so that a full disk refuses first: reserved where the reservation holds, else
// found free. A reservation refused leaves the disk's free space as it was: one without room (see
// HasRoomFor) is not tried, as a reservation that fails may keep some blocks of its own (an extent
// block on ext4) even once it is given back, and giving back stamps the file's time of change.
void TakeSpace(int file, off_t size) {
    struct statfs disk {};
    struct stat before {};
    if (::fstatfs(file, &disk) != 0 || ::fstat(file, &before) != 0)
        RaiseError(errno);
    if (!HasRoomFor(disk, before, size))
        Raise(kDiskFull, ENOSPC);
    // Where the disk is filled meanwhile, what the reservation took is given back all the same.
    if (size > 0 && ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        !ReservingUnsupported(errno)) {
        const int error = errno;
        GiveBackReservation(file, before);
        RaiseError(error);
    }
}

} // namespace

void WriteInPlace(int contents, const Destination& target, int folder,
                  const fs::path& destination) {
    // An ending signal waits until the file is whole again, new or old.
    const EndingSignalsHeld untilWhole;
    struct stat info {};
    if (::fstat(contents, &info) != 0)
        RaiseError(errno);
    const int file = target.file.get();
    KeptCopy kept(target, folder, destination);
    TakeSpace(file, info.st_size);
    try {
        Overwrite(contents, file);
    } catch (Failure& failure) {
        // What became of the file is told of the file written, which in a Save is not the game
        // file that the report names where a failure names none.
        failure.addOutcome(kept.writeBack(file) ? OldContentsBack()
                                                : OldContentsKeptIn(kept.path().string()));
        failure.setFile(destination.string());
        throw;
    }
}

} // namespace quorvale
