#include "platform/FailurePosix.h"

#include "platform/Failure.h"
#include "platform/PathsPosix.h"

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <string>
#include <sys/stat.h>

namespace quorvale {

namespace {

// The system's wording of `error` in its untranslated form. Translated, it would come in the
// character set of the user's locale (Latin-1, say), which is not the UTF-8 that the windows
// read; untranslated it is plain ASCII and reads the same everywhere, like the rest of each box.
std::string UntranslatedWording(int error) {
    static const locale_t untranslated = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (untranslated == nullptr)
        return "system error " + std::to_string(error);
    return ::strerror_l(error, untranslated);
}

// Whether nothing at all, not even a link that leads nowhere, stands at `path`.
bool IsMissing(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Raises the failure that RaiseCopyFailure numbers, before the file at fault is named in it.
[[noreturn]] void RaiseNumberedCopyFailure(int error, const std::filesystem::path& source,
                                           const std::filesystem::path& destination,
                                           const std::filesystem::path& failed) {
    if (error != ENOENT && error != ENOTDIR)
        RaiseError(error);
    if (IsFolder(FolderOf(source)) && IsMissing(source))
        Raise(kFileNotFound, error);
    bool folderMissing = false;
    for (const std::filesystem::path& folder : {FolderOf(source), FolderOf(destination)}) {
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

} // namespace

int NumberForError(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // past the file-size limit (ulimit -f), which is a full disk to this user
        return kDiskFull;
    case EIO:
        return kDeviceIoError;
    default:
        return kPathFileAccessError;
    }
}

void Raise(int number, int error) {
    RaiseSystemError(number, UntranslatedWording(error));
}

void RaiseError(int error) {
    Raise(NumberForError(error), error);
}

void RaiseErrorOf(int error, const std::string& file) {
    try {
        RaiseError(error);
    } catch (Failure& failure) {
        failure.setFile(file);
        throw;
    }
}

void RaiseCopyFailure(int error, const std::filesystem::path& source,
                      const std::filesystem::path& destination,
                      const std::filesystem::path& failed) {
    try {
        RaiseNumberedCopyFailure(error, source, destination, failed);
    } catch (Failure& failure) {
        failure.setFile(failed.string());
        throw;
    }
}

void RaiseNotAFile(const std::filesystem::path& path, mode_t mode) {
    RaiseErrorOf(S_ISDIR(mode) ? EISDIR : EINVAL, path.string());
}

void RaiseMakeFolderFailure(int error) {
    if (error == ENOENT || error == ENOTDIR)
        Raise(kPathNotFound, error);
    Raise(error == EEXIST ? kPathFileAccessError : NumberForError(error), error);
}

} // namespace quorvale
