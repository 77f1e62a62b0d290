#include "platform/TemporaryFileWindows.h"

#include "platform/FailureWindows.h"
#include "platform/PathsWindows.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace quorvale {
namespace {

std::wstring Hex(unsigned value) {
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring digits(6, L'0');
    for (wchar_t& digit : digits) {
        digit = kDigits[value & 0xFU];
        value >>= 4;
    }
    return digits;
}

// Removes the file `path`, waiting for a program that holds it with sharing to let go, for about
// a second. A file still held after that stays, under its hidden name.
void Remove(const std::wstring& path) {
    Retried([&] {
        if (!::DeleteFileW(path.c_str()))
            return IsNotFound(::GetLastError());
        if (AttributesOf(path) == INVALID_FILE_ATTRIBUTES)
            return true;
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    });
}

} // namespace

TemporaryFile::TemporaryFile(const std::wstring& folder) {
    static unsigned counter = 0;
    unsigned seed = ::GetCurrentProcessId() * 2654435761U ^
                    static_cast<unsigned>(::GetTickCount64()) ^ (++counter * 40503U);
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt, seed = seed * 69069U + 1) {
        path_ = PathIn(folder, L".quorvale." + Hex(seed));
        error_ = OpenRetried(file_, path_, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                             CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
        if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file_.isOpen() && !deleteOnClose(true)) {
        error_ = ::GetLastError();
        file_.close();
        ::DeleteFileW(path_.c_str());
    }
}

TemporaryFile::~TemporaryFile() {
    if (file_.isOpen())
        deleteOnClose(true);
    else if (kept_)
        ::DeleteFileW(path_.c_str());
}

bool TemporaryFile::moveTo(const std::wstring& target) {
    if (!deleteOnClose(false))
        return false;
    // The name as the system's own functions take it: "\??\" for "\\?\".
    const std::wstring name = L"\\??\\" + target.substr(4);
    const DWORD nameBytes = static_cast<DWORD>(name.size()) * DWORD{sizeof(wchar_t)};
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = nameBytes;
    std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), nameBytes);
    const DWORD error = Retried([&] {
        return ::SetFileInformationByHandle(file_.get(), FileRenameInfo, rename,
                                            static_cast<DWORD>(buffer.size())) != 0;
    });
    if (error != 0) {
        deleteOnClose(true);
        ::SetLastError(error);
        return false;
    }
    file_.close();
    return true;
}

DWORD TemporaryFile::replace(const std::wstring& target, const std::string& name) {
    Handle renamable;
    DWORD error = OpenRetried(renamable, target, DELETE, kShareAll, OPEN_EXISTING, 0);
    renamable.close();
    if (error != 0)
        return error;
    // A replace by name needs the file closed, so it is kept under its name until then.
    if (!keep())
        RaiseOn(::GetLastError(), name);
    const std::wstring old = path_ + L"~";
    error = Retried([&] {
        return ::ReplaceFileW(target.c_str(), path_.c_str(), old.c_str(),
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                              nullptr, nullptr) != 0;
    });
    if (error == 0) {
        kept_ = false;
        Remove(old);
        return 0;
    }
    // The old file was moved aside, and the new one could not take its place: it goes back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        Retried([&] {
            return ::MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        });
        RaiseOn(error, name);
    }
    return error;
}

bool TemporaryFile::reopen() {
    file_.reset(Open(path_, GENERIC_READ | DELETE, kShareAll, OPEN_EXISTING, 0));
    if (!file_.isOpen())
        return false;
    kept_ = false;
    return deleteOnClose(true);
}

bool TemporaryFile::keep() {
    if (!deleteOnClose(false))
        return false;
    file_.close();
    kept_ = true;
    return true;
}

bool TemporaryFile::deleteOnClose(bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

} // namespace quorvale
