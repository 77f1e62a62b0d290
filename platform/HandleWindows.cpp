/*
 * Sets or clears a file's deletion mark, sorts errors into passing and lasting ones, and opens
 * files through the retry loop that relies on that sorting.
 */
#include "platform/HandleWindows.h"

namespace quorvale {

bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

bool MayPass(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        return true;
    default:
        return false;
    }
}

DWORD OpenRetried(Handle& file, const std::wstring& path, DWORD access, DWORD sharing,
                  DWORD disposition, DWORD flags) {
    // The waits double from 1 ms, so a file that stays held is tried 11 times over 1023 ms of
    // sleep.
    return Retried([&] {
        file.reset(Open(path, access, sharing, disposition, flags));
        return file.isOpen();
    });
}

} // namespace quorvale
