#include "platform/BytesPosix.h"

#include "platform/Failure.h"
#include "platform/FailurePosix.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorvale {
namespace {

// How often a call that was interrupted (EINTR) or told to try again (EAGAIN), or a write that
// moved nothing, is made again before the copy is a failure: a file system that never moves on
// must not hold the window for ever.
constexpr int kAttempts = 16;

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
// goes on and the flush at the end has little left to do. Stops where neither goes further: a call
// that moves nothing says the end of the source as its size tells it, which the plain reads after
// it check. Returns the error of a call that failed, which moved nothing, so that plain reads and
// writes can go on from where it stopped; 0 otherwise.
int KernelCopy(int source, int destination) {
    constexpr size_t kChunk = size_t{8} << 20;
    bool copyRange = true;
    off_t written = 0;
    for (int retries = 0;;) {
        const ssize_t copied =
            copyRange ? ::copy_file_range(source, nullptr, destination, nullptr, kChunk, 0)
                      : ::sendfile(destination, source, nullptr, kChunk);
        if (copied == 0)
            return 0;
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
            return errno;
        if (!copyRange)
            return 0;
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
            RaiseError(errno);
        if (++stalls == kAttempts)
            RaiseStalled(put < 0 ? errno : EIO);
    }
}

// Copies the source from where it stands to its end, as plain reads give it: every byte read is
// written. A failure to read is named by `sourceName`.
void ReadToTheEnd(int source, int destination, const std::string& sourceName) {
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
            RaiseErrorOf(errno, sourceName);
        retries = 0;
        WriteAll(destination, buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

void CopyContents(int source, int destination) {
    if (const int error = KernelCopy(source, destination); error != 0)
        RaiseError(error);
    ReadToTheEnd(source, destination, {});
}

void CopyContents(int source, int destination, const std::string& sourceName) {
    KernelCopy(source, destination);
    ReadToTheEnd(source, destination, sourceName);
}

} // namespace quorvale
