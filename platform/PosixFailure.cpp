/*
 * Sorts errno values into failure numbers, and throws a number with the system's message, left
 * empty for not-found.
 */
#include "PosixFailure.h"

#include "Failure.h"

#include <cerrno>
#include <system_error>

namespace quorvale {

int NumberForError(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case EIO:
        return kDeviceIoError;
    // ENOENT lands here too, so a caller that wants kFileNotFound must test for it first.
    default:
        return kPathFileAccessError;
    }
}

void Raise(int number, int error) {
    const bool selfExplaining = number == kPathNotFound || number == kFileNotFound;
    throw Failure(number, selfExplaining ? std::string() : std::generic_category().message(error));
}

} // namespace quorvale
