#include "platform/WriteInPlacePosix.h"

#include "platform/BytesPosix.h"
#include "platform/FailurePosix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {
namespace {

// Whether the file system cannot reserve space ahead (FUSE without fallocate, NFS before 4.2):
// the bytes are then written without it, as a plain overwrite writes them.
bool ReservingUnsupported(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

} // namespace

void WriteInPlace(int contents, int destination) {
    struct stat info {};
    if (::fstat(contents, &info) != 0 || ::lseek(contents, 0, SEEK_SET) != 0)
        RaiseError(errno);
    if (info.st_size > 0 && ::fallocate(destination, FALLOC_FL_KEEP_SIZE, 0, info.st_size) != 0 &&
        !ReservingUnsupported(errno))
        RaiseError(errno);
    CopyContents(contents, destination);
    const off_t length = ::lseek(destination, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(destination, length) != 0 || ::fsync(destination) != 0)
        RaiseError(errno);
}

} // namespace quorvale
