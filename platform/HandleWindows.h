#pragma once

// Open files on Windows: a handle that closes itself, and the steps of a copy retried while
// another program holds a file for a moment. Windows builds only.

#include "platform/ApiWindows.h"

#include <string>
#include <utility>

namespace quorvale {

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        close();
        handle_ = handle;
    }
    void close() {
        if (isOpen())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline HANDLE Open(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition,
                   DWORD flags) {
    return ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

// Marks the open `file` for deletion when its last handle closes, or clears that mark. The file
// must have been opened with DELETE access. False, with the error in GetLastError, when it cannot.
bool MarkForDeletion(HANDLE file, bool remove);

// Whether `error` may come from another program that holds a file for a moment: a virus scanner,
// an indexer or a sync client opening each new file, also in the middle of a replace.
bool MayPass(DWORD error);

// Tries `step` (which returns whether it worked and leaves its error to GetLastError) until it
// works or fails for a reason no other program's moment explains, for about a second at most,
// waiting twice as long after each try, as Git for Windows does for its renames. Gives the
// last error, 0 when the step worked.
template <typename Step>
DWORD Retried(Step step) {
    constexpr DWORD kPatience = 1000; // milliseconds
    DWORD waited = 0;
    for (DWORD wait = 1;; wait *= 2) {
        if (step())
            return 0;
        const DWORD error = ::GetLastError();
        if (!MayPass(error) || waited >= kPatience)
            return error != 0 ? error : ERROR_GEN_FAILURE;
        ::Sleep(wait);
        waited += wait;
    }
}

// Opens `path` as `Open` does, retried while another program holds it. Gives the error.
DWORD OpenRetried(Handle& file, const std::wstring& path, DWORD access, DWORD sharing,
                  DWORD disposition, DWORD flags);

} // namespace quorvale
