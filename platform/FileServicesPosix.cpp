// The file services on POSIX systems: what a copy and the making of a folder do, step by step,
// from the parts beside them (the destination, the temporary file, what a replaced file keeps,
// moving the bytes, writing in place).
#include "platform/BytesPosix.h"
#include "platform/DestinationPosix.h"
#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/FileServices.h"
#include "platform/HandlePosix.h"
#include "platform/MetadataPosix.h"
#include "platform/PathsPosix.h"
#include "platform/TemporaryFilePosix.h"
#include "platform/WriteInPlacePosix.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

namespace {

// Whether a refused rename is refused for the file's own sake, while the file itself may be
// written: another's file in a sticky folder or a folder that is not the player's (EPERM, EACCES),
// a file that is a mount point (EBUSY). Any other failure of the rename is the copy's.
bool RenameRefusedForTheFile(int error) {
    return error == EPERM || error == EACCES || error == EBUSY;
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    namespace fs = std::filesystem;
    const fs::path sourcePath(source);
    const fs::path destinationPath(destination);
    const CopyUnderway signalsKnowItsFiles;

    const FileDescriptor input(
        ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!input.isOpen())
        RaiseCopyFailure(errno, sourcePath, destinationPath, sourcePath);
    struct stat sourceInfo {};
    if (::fstat(input.get(), &sourceInfo) != 0)
        RaiseError(errno);
    if (!S_ISREG(sourceInfo.st_mode))
        RaiseNotAFile(sourcePath, sourceInfo.st_mode);

    const Destination target = OpenDestination(destinationPath, sourcePath);
    const bool replacing = target.file.isOpen();
    // A name that no longer holds the file opened cannot be renamed over: it is written in place.
    if (replacing && target.name.empty()) {
        WriteInPlace(input.get(), target, -1, destinationPath);
        return;
    }

    // Everything that can fail comes before the new file is put in place, the folder's opening too,
    // as its flush will open it: a copy that is reported as failed has changed nothing. Where this
    // user may not open the folder, or make no file in it, but may write the file, it is written
    // in place, from the source, which is what is at hand.
    const FileDescriptor folder = OpenFolder(FolderOf(target.name));
    if (!folder.isOpen() && (!replacing || !FolderTakesNoNewFile(errno)))
        RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
    if (!folder.isOpen()) {
        WriteInPlace(input.get(), target, -1, destinationPath);
        return;
    }
    RefuseAppendOnly(folder);

    // A replaced file's contents are private until it has the replaced file's owner, attributes
    // and permission bits. A new one takes the source's permission bits as cp gives them, through
    // the creation mask or the folder's default ACL, and stays writable by its owner.
    const mode_t mode = replacing ? S_IRUSR | S_IWUSR : (sourceInfo.st_mode & 0777) | S_IWUSR;
    TemporaryFile temporary(folder.get(), mode);
    if (!temporary.made() && (!replacing || !FolderTakesNoNewFile(errno)))
        RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
    if (!temporary.made()) {
        WriteInPlace(input.get(), target, -1, destinationPath);
        return;
    }
    const int output = temporary.get();
    // A replaced file keeps what a plain overwrite keeps: its owner and group, extended attributes,
    // inode flags and permission bits. Where this user cannot give it its owner, a rename would
    // take the file from its owner: it is written in place, from the source, and the temporary file
    // goes first, so that it takes no room.
    if (replacing && !KeepOwner(output, target.info)) {
        temporary.remove();
        WriteInPlace(input.get(), target, folder.get(), destinationPath);
        return;
    }
    if (replacing) {
        KeepAttributes(output, target.file.get());
        KeepInodeFlags(output, target.file.get());
        KeepPermissionBits(output, target.info);
    } else {
        KeepWritableByOwner(output);
    }

    CopyContents(input.get(), output);
    if (::fsync(output) != 0)
        RaiseError(errno);
    if (temporary.placeAs(target.name.filename())) {
        // The caller flushes the destination's folder; a destination that is a link was replaced
        // where the link leads, which may be another folder, flushed here.
        if (target.name != destinationPath)
            FlushEntries(folder);
        return;
    }
    if (!replacing || !RenameRefusedForTheFile(errno))
        RaiseCopyFailure(errno, sourcePath, destinationPath, destinationPath);
    // The rename was refused for the file's sake, though it may be written: from the temporary
    // copy, whole and flushed, so that no failure to read the source comes in the middle.
    WriteInPlace(output, target, folder.get(), destinationPath);
}

void FlushFolder(const std::string& path) noexcept {
    FlushEntries(OpenFolder(path));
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
