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

// Whether `name` is one that a copy gives its temporary file, ".quorvale.XXXXXX", or the replaced
// file for the instant after a replace, ".quorvale.XXXXXX~".
bool IsTemporaryName(const std::wstring& name) {
    const std::size_t length = kPrefixLength + kDigits;
    if (!name.starts_with(kPrefix) ||
        (name.size() != length && (name.size() != length + 1 || name.back() != L'~')))
        return false;
    for (std::size_t at = kPrefixLength; at < length; ++at)
        if (std::wcschr(kHexDigits, name[at]) == nullptr)
            return false;
    return true;
}

// Removes what copies killed in the middle left in `folder`: the files of a temporary name that
// no running copy holds, which opens its own with DELETE access. A file opened with no sharing
// is held by nobody else; a file already marked is going.
void RemoveStrays(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(PathIn(folder, std::wstring(kPrefix) + L'*').c_str(), FindExInfoBasic,
                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !IsTemporaryName(found.cFileName))
            continue;
        const Handle stray(Open(PathIn(folder, found.cFileName), DELETE, 0, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT));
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
void PutBack(const std::wstring& backup, const std::wstring& target) {
    if (AttributesOf(target) != INVALID_FILE_ATTRIBUTES ||
        AttributesOf(backup) == INVALID_FILE_ATTRIBUTES)
        return;
    Retried(
        [&] { return ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0; });
}

} // namespace

TemporaryFile::TemporaryFile(const std::wstring& folder) {
    RemoveStrays(folder);
    static unsigned counter = 0;
    unsigned seed = ::GetCurrentProcessId() * 2654435761U ^
                    static_cast<unsigned>(::GetTickCount64()) ^ (++counter * 40503U);
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt, seed = seed * 69069U + 1) {
        path_ = PathIn(folder, kPrefix + Hex(seed));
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
    // from before the replace until its removal: no other program can then open it without
    // sharing its renaming, so that the old file renamed aside can always be put back or removed,
    // and a replace refused for sharing was refused for the new file.
    Handle replaced;
    if (const DWORD error =
            OpenRetried(replaced, target, GENERIC_READ | DELETE, kShareAll, OPEN_EXISTING, 0))
        return error;
    const std::wstring backup = path_ + L"~";
    const DWORD error = Retried([&] { return replaceOnce(target, backup); });
    if (error == 0) {
        released_ = false;
        Remove(backup);
        return 0;
    }
    if (AttributesOf(target) == INVALID_FILE_ATTRIBUTES)
        RaiseOn(error, name, OldContentsKeptIn(ShownPath(backup)));
    return error;
}

// One try of the replace, which needs the file closed and unmarked for its own opening: marked
// again at once when the try fails, with the old file back under its name.
bool TemporaryFile::replaceOnce(const std::wstring& target, const std::wstring& backup) {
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
