#include "platform/FailureWindows.h"
#include "platform/FileServices.h"
#include "platform/Paths.h"

#include <filesystem>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// A failure of a copy, numbered from what is on disk: 76 when a folder of either path is
// missing or is no folder, 53 when the source is missing from a folder that exists, and
// otherwise the number of the error itself.
[[noreturn]] void RaiseCopyFailure(DWORD error, const std::wstring& source,
                                   const std::wstring& target) {
    if (!IsFolder(FolderOf(source)) || !IsFolder(FolderOf(target)))
        Raise(kPathNotFound, error);
    if (AttributesOf(source) == INVALID_FILE_ATTRIBUTES && IsNotFound(::GetLastError()))
        Raise(kFileNotFound, error);
    Raise(NumberForError(error), error);
}

class Handle {
public:
    explicit Handle(HANDLE handle)
        : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (isOpen())
            ::CloseHandle(handle_);
    }

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A fresh file in the destination's folder that disappears again unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        wchar_t name[MAX_PATH];
        created_ = ::GetTempFileNameW(folder.c_str(), L"qv", 0, name) != 0;
        if (created_)
            path_ = name;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (created_ && !moved_) {
            ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path_.c_str());
        }
    }

    bool created() const { return created_; }
    const std::wstring& path() const { return path_; }

    // Replaces the destination in one step, so that it is either the old file or the new one.
    bool moveOver(const std::wstring& destination) {
        moved_ = ::MoveFileExW(path_.c_str(), destination.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        return moved_;
    }

private:
    std::wstring path_;
    bool created_ = false;
    bool moved_ = false;
};

// Refuses what a plain overwrite of the existing `target` would refuse: a folder, a read-only
// file, a file this user may not write, a file that another program holds without sharing it.
void CheckOverwritable(const std::wstring& target, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay();
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        Raise(kPermissionDenied, ERROR_ACCESS_DENIED);
    const Handle probe(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.isOpen()) {
        const DWORD error = ::GetLastError();
        Raise(NumberForError(error), error);
    }
}

// Writes the file's cached bytes to the disk; CopyFileExW closes its handle without doing so.
bool Flush(const std::wstring& path) {
    const Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isOpen() && ::FlushFileBuffers(file.get()) != 0;
}

// The attributes that a file can be given; the others belong to how it is stored.
DWORD SettableAttributes(DWORD attributes) {
    constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                FILE_ATTRIBUTE_SYSTEM;
    const DWORD settable = attributes & kSettable;
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

[[noreturn]] void RaiseLastError() {
    const DWORD error = ::GetLastError();
    Raise(NumberForError(error), error);
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    const std::wstring from = WidePath(source);
    const std::wstring target = WidePath(destination);

    const DWORD sourceAttributes = AttributesOf(from);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        RaiseCopyFailure(::GetLastError(), from, target);
    if ((sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay();

    const DWORD targetAttributes = AttributesOf(target);
    const bool replacing = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (replacing)
        CheckOverwritable(target, targetAttributes);

    TemporaryFile temporary(FolderOf(target));
    if (!temporary.created())
        RaiseCopyFailure(::GetLastError(), from, target);
    const wchar_t* copy = temporary.path().c_str();
    if (!::CopyFileExW(from.c_str(), copy, nullptr, nullptr, nullptr, 0))
        RaiseCopyFailure(::GetLastError(), from, target);
    // The copy came with the source's attributes, perhaps read-only, which would keep it from
    // being opened for the flush. A replaced file keeps its own attributes, a new one takes the
    // source's.
    const DWORD attributes = SettableAttributes(replacing ? targetAttributes : sourceAttributes);
    if (!::SetFileAttributesW(copy, FILE_ATTRIBUTE_NORMAL) || !Flush(temporary.path()) ||
        !::SetFileAttributesW(copy, attributes))
        RaiseLastError();
    if (!temporary.moveOver(target))
        RaiseCopyFailure(::GetLastError(), from, target);
}

// Windows offers no flush of a folder's entries; the new folder is as durable as the file system
// makes it.
void MakeFolder(const std::string& path) {
    const std::wstring folder = WidePath(path);
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        Raise(kPathFileAccessError, error);
    Raise(IsFolder(FolderOf(folder)) ? NumberForError(error) : kPathNotFound, error);
}

} // namespace quorvale
