#include "platform/TemporaryFileWindows.h"

#include "platform/FailureWindows.h"
#include "platform/PathsWindows.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace quorvale {
namespace {

constexpr wchar_t kPrefix[] = L".quorvale.";
constexpr std::size_t kPrefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
constexpr std::size_t kDigits = 6;
constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

std::wstring Hex(unsigned value) {
    std::wstring digits(kDigits, L'0');
    for (wchar_t& digit : digits) {
        digit = kHexDigits[value & 0xFU];
        value >>= 4;
    }
    return digits;
}

// Whether `name` is one that a copy gives its temporary file, ".quorvale.XXXXXX". The name it
// gives the replaced file for the instant of a replace, ".quorvale.XXXXXX~", is not among them:
// that file may be the only copy of a file's old contents (left by a kill between the replace's
// two renames, or named in the report of a replace that could not put it back), and its name does
// not say which file it was, so no copy ever removes it but its own.
bool IsTemporaryName(const std::wstring& name) {
    if (!name.starts_with(kPrefix) || name.size() != kPrefixLength + kDigits)
        return false;
    return name.find_first_not_of(kHexDigits, kPrefixLength) == std::wstring::npos;
}

// The system object that a running copy keeps while its temporary file of the `digits` may
// stand. A file's state cannot tell a running copy's file from a killed one's in the instant the
// copy lets go of it for ReplaceFileW, which opens it with no sharing; a named object can, since
// the system removes it with the last process that holds it, also when that process is killed.
// It is in the global namespace, so that copies in other sessions see it too.
std::wstring GuardName(const std::wstring& digits) {
    return L"Global\\quorvale-temporary-file-" + digits;
}

// Whether a running copy, of any folder, keeps the guard of the `digits`. Where that cannot be
// told (the object of another user's copy may refuse this one), it is taken as kept.
bool IsGuarded(const std::wstring& digits) {
    const HANDLE guard = ::OpenMutexW(SYNCHRONIZE, FALSE, GuardName(digits).c_str());
    if (guard != nullptr) {
        ::CloseHandle(guard);
        return true;
    }
    return ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Removes what copies killed in the middle left in `folder`: the files of a temporary name whose
// guard no running copy keeps and that nothing holds. A file opened with no sharing is held by
// nobody else; a file already marked is going.
void RemoveStrays(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(PathIn(folder, std::wstring(kPrefix) + L'*').c_str(), FindExInfoBasic,
                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsTemporaryName(name) ||
            IsGuarded(name.substr(kPrefixLength)))
            continue;
        const Handle stray(
            Open(PathIn(folder, name), DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
        if (stray.isOpen())
            MarkForDeletion(stray.get(), true);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Marks the file `path` for deletion, waiting for a program that holds it without sharing its
// deletion to let go, for about a second; a program that holds it with sharing keeps it until it
// lets go. Gives whether it is marked or gone.
bool Remove(const std::wstring& path) {
    Handle file;
    const DWORD error =
        OpenRetried(file, path, DELETE, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    return error == 0 ? MarkForDeletion(file.get(), true) : IsNotFound(error);
}

// Puts the old file back under the name `target` where a failed replace left it at `backup`.
// Gives whether the file is under its name, or at least not left at `backup`.
bool PutBack(const std::wstring& backup, const std::wstring& target) {
    if (AttributesOf(target) != INVALID_FILE_ATTRIBUTES ||
        AttributesOf(backup) == INVALID_FILE_ATTRIBUTES)
        return true;
    return ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

TemporaryFile::TemporaryFile(const std::wstring& folder) {
    RemoveStrays(folder);
    static unsigned counter = 0;
    unsigned seed = ::GetCurrentProcessId() * 2654435761U ^
                    static_cast<unsigned>(::GetTickCount64()) ^ (++counter * 40503U);
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt, seed = seed * 69069U + 1) {
        const std::wstring digits = Hex(seed);
        // The guard is kept before the file is made, and until it is gone (see GuardName). Where
        // the system makes none (another user's copy keeps the guard of these digits, or a
        // sandbox closes the global namespace), the copy goes on without one of its own: a guard
        // only keeps other copies' cleanup away, which another user's guard of the digits does
        // as well, and a cleanup that cannot tell takes a file as guarded.
        const HANDLE guard = ::CreateMutexW(nullptr, FALSE, GuardName(digits).c_str());
        guard_.reset(guard != nullptr ? guard : INVALID_HANDLE_VALUE);
        path_ = PathIn(folder, kPrefix + digits);
        error_ = OpenRetried(file_, path_, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                             CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
        if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file_.isOpen() && !MarkForDeletion(file_.get(), true)) {
        error_ = ::GetLastError();
        file_.close();
        ::DeleteFileW(path_.c_str());
    }
}

TemporaryFile::~TemporaryFile() {
    // Marked, it goes with its handle; released and not marked again, by its name.
    if (released_) {
        file_.close();
        Remove(path_);
    }
}

bool TemporaryFile::moveTo(const std::wstring& target) {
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
        if (!MarkForDeletion(file_.get(), false))
            return false;
        if (::SetFileInformationByHandle(file_.get(), FileRenameInfo, rename,
                                         static_cast<DWORD>(buffer.size())))
            return true;
        const DWORD refusal = ::GetLastError();
        MarkForDeletion(file_.get(), true);
        ::SetLastError(refusal);
        return false;
    });
    if (error != 0) {
        ::SetLastError(error);
        return false;
    }
    file_.close();
    return true;
}

DWORD TemporaryFile::replace(const std::wstring& target, const std::string& name) {
    // The old file is held as ReplaceFileW opens it, for reading and deleting with all sharing,
    // from before the replace until this file goes, past a write in place that follows a refused
    // replace: no other program can then open it without sharing its renaming, so that the old
    // file renamed aside can always be put back or removed, a replace refused for sharing was
    // refused for the new file, and the file put back is not taken from the write in place.
    if (const DWORD error =
            OpenRetried(replaced_, target, GENERIC_READ | DELETE, kShareAll, OPEN_EXISTING, 0))
        return error;
    const std::wstring backup = path_ + L"~";
    const DWORD error = Retried([&] { return replaceOnce(target, backup); });
    if (error == 0) {
        released_ = false;
        Remove(backup);
        return 0;
    }
    // The old file that the last try left aside is given the retries of every step.
    if (Retried([&] { return PutBack(backup, target); }) != 0)
        RaiseOn(error, name, OldContentsSetAsideIn(ShownPath(backup)));
    return error;
}

// One try of the replace, which needs the file closed and unmarked for its own opening: marked
// again at once when the try fails, with the old file back under its name. A try begins by
// putting back what an earlier one could not, and is not made while the old file is aside.
bool TemporaryFile::replaceOnce(const std::wstring& target, const std::wstring& backup) {
    if (!PutBack(backup, target)) {
        ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        return false;
    }
    release();
    if (::ReplaceFileW(target.c_str(), path_.c_str(), backup.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr))
        return true;
    const DWORD error = ::GetLastError();
    PutBack(backup, target);
    reclaim();
    ::SetLastError(error);
    return false;
}

void TemporaryFile::release() {
    if (!released_ && !MarkForDeletion(file_.get(), false))
        return;
    file_.close();
    released_ = true;
}

void TemporaryFile::reclaim() {
    if (!released_)
        return;
    file_.reset(Open(path_, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, OPEN_EXISTING, 0));
    if (file_.isOpen() && MarkForDeletion(file_.get(), true)) {
        released_ = false;
        return;
    }
    // Held by a program that shares neither its writing nor its removal: open to be read alone,
    // and removed by its name once that program lets go.
    file_.reset(Open(path_, GENERIC_READ, kShareAll, OPEN_EXISTING, 0));
}

} // namespace quorvale
