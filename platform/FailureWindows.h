#pragma once

// The failure numbers of Windows error codes, for the Windows side of the platform services.
// Windows builds only.

#include "platform/ApiWindows.h"
#include "platform/Failure.h"
#include "platform/TextWindows.h"

#include <string>

namespace quorvale {

inline bool IsNotFound(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

// The failure number of a Windows error code that names no missing path: 70, 61, 57 or 75.
inline int NumberForError(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return kDiskFull;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return kDeviceIoError;
    default:
        return kPathFileAccessError;
    }
}

// The system's text `text` as the reason of a failure on the file `name`, as UTF-8: its inserts
// filled with the file's name where they stand for it ("%1") and removed elsewhere ("%2",
// "%3!s!"), its line ends made spaces, and its closing full stop trimmed in whatever script it is
// written (".", "。", "।" and the like).
std::string AsReason(const std::wstring& text, const std::string& name);

// The system's wording of the Windows error code `error`, in the language of the user's Windows,
// as a reason on the file `name` (see AsReason): "Accès refusé" on a French Windows. A code
// the system has no words for is given by its number.
std::string SystemWording(DWORD error, const std::string& name = {});

// Raises failure `number` for the Windows error code `error` met on the file `name`, if any (see
// RaiseSystemError).
[[noreturn]] inline void Raise(int number, DWORD error, const std::string& name = {}) {
    RaiseSystemError(number, SystemWording(error, name));
}

// Raises the failure that the Windows error code `error` is numbered by NumberForError.
[[noreturn]] inline void RaiseError(DWORD error) {
    Raise(NumberForError(error), error);
}

// Raises 75 for a folder that stands where the file `name`, as the caller gave it, is meant; the
// failure names that file.
[[noreturn]] inline void RaiseFolderInTheWay(const std::string& name) {
    try {
        RaiseSystemError(kPathFileAccessError, "a folder, not a file");
    } catch (Failure& failure) {
        failure.setFile(name);
        throw;
    }
}

// Whether `error` says that another program held the file.
inline bool IsHeld(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The failure of Windows error `error` met on the file `name`, as the caller gave it in UTF-8,
// with `outcome`, what became of the file, after the reason when one is given (see
// Failure::addOutcome). It names `name` as the file at fault, which need not be the game file of
// the copy, but where it is the medium's (a full disk, a failing device) and tells nothing of the
// file. When another program holds the file, the reason names that file too.
Failure FailureOn(DWORD error, const std::string& name, const std::string& outcome = {});

// Raises FailureOn(error, name, outcome).
[[noreturn]] void RaiseOn(DWORD error, const std::string& name, const std::string& outcome = {});

// A failure of a copy from the absolute `source` to the absolute `target`, numbered from what is
// on disk, with `name` (the source or the destination as the caller gave it) as its file at
// fault: 53 when the source is missing from a folder that exists, whatever the destination's
// folder, since a copy meets its source first; 76 when a folder of either path is missing or is
// no folder; and otherwise the number of the error itself, named on `name` when a file was held.
[[noreturn]] void RaiseCopyFailure(DWORD error, const std::wstring& source,
                                   const std::wstring& target, const std::string& name);

} // namespace quorvale
