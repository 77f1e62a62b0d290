// The file services on Windows. Paths are plain wide strings, made absolute with the "\\?\"
// prefix so that no part of the copy is held to MAX_PATH; std::filesystem stays out, since it
// brings the C++ library's locale machinery into the program.
#include "platform/FailureWindows.h"
#include "platform/FileServices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quorvale {
namespace {

constexpr std::uint64_t kWholeFile = UINT64_MAX;

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE)
        : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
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

// The name as the caller gave it, in UTF-8, for a report.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Raises the failure of Windows error `error` met on the file `name`. When another program holds
// the file, the reason names that file, which need not be the game file that the report names.
[[noreturn]] void RaiseOn(DWORD error, const std::string& name) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw Failure(kPermissionDenied, SystemWording(error) + ": " + Quoted(name));
    Raise(NumberForError(error), error);
}

// `path` made absolute, with the prefix that lifts the limit of MAX_PATH.
std::wstring FullPath(const std::wstring& path) {
    const std::wstring prefix = L"\\\\?\\";
    if (path.starts_with(prefix))
        return path;
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length =
        size == 0 ? 0 : ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        const DWORD error = ::GetLastError();
        Raise(kPathFileAccessError, error);
    }
    full.resize(length);
    if (full.starts_with(L"\\\\")) // \\server\share\...
        return prefix + L"UNC\\" + full.substr(2);
    return prefix + full;
}

// The folder that holds the absolute `path`, with the separator that a drive's root needs.
std::wstring ContainingFolder(const std::wstring& path) {
    std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    if (folder.ends_with(L':'))
        folder += L'\\';
    return folder;
}

// A failure of a copy, numbered from what is on disk: 76 when a folder of either path is
// missing or is no folder, 53 when the source is missing from a folder that exists, and
// otherwise the number of the error itself, named on `name` when a file was held.
[[noreturn]] void RaiseCopyFailure(DWORD error, const std::wstring& source,
                                   const std::wstring& target, const std::string& name) {
    if (!IsFolder(ContainingFolder(source)) || !IsFolder(ContainingFolder(target)))
        Raise(kPathNotFound, error);
    if (AttributesOf(source) == INVALID_FILE_ATTRIBUTES && IsNotFound(::GetLastError()))
        Raise(kFileNotFound, error);
    RaiseOn(error, name);
}

// Whether `error` may come from another program that holds a file for a moment: a virus scanner,
// an indexer or a sync client opening each new file.
bool MayPass(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return true;
    default:
        return false;
    }
}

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

HANDLE Open(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition, DWORD flags) {
    return ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

// Opens `path` as `Open` does, retried while another program holds it. Gives the error.
DWORD OpenRetried(Handle& file, const std::wstring& path, DWORD access, DWORD sharing,
                  DWORD disposition, DWORD flags) {
    return Retried([&] {
        file.reset(Open(path, access, sharing, disposition, flags));
        return file.isOpen();
    });
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool MoveTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

bool EndAt(HANDLE file, std::uint64_t size) {
    return MoveTo(file, size) && ::SetEndOfFile(file) != 0;
}

// Copies up to `count` bytes from where `from` stands to where `to` stands, to the end of `from`
// when it has fewer. Gives the error (ERROR_IO_DEVICE for a write that makes no progress), and
// the number of bytes copied in `copied`.
DWORD CopyBytes(HANDLE from, HANDLE to, std::uint64_t count, std::uint64_t& copied) {
    constexpr DWORD kChunk = DWORD{1} << 20;
    std::vector<char> buffer(kChunk);
    copied = 0;
    while (copied < count) {
        const std::uint64_t wanted = count - copied < kChunk ? count - copied : kChunk;
        DWORD read = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(wanted), &read, nullptr))
            return ::GetLastError();
        if (read == 0)
            return 0;
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!::WriteFile(to, buffer.data() + done, read - done, &written, nullptr))
                return ::GetLastError();
            if (written == 0)
                return ERROR_IO_DEVICE;
            done += written;
        }
        copied += read;
    }
    return 0;
}

// Overwrites the existing file `target` in place with the `size` bytes of `content`, for where a
// replace cannot do what a plain overwrite does. The part past the file's old end is written
// first, so that a full disk refuses before a byte of the old contents is overwritten; a crash in
// the middle of what follows leaves a file of old and new bytes.
void WriteInPlace(HANDLE content, std::uint64_t size, const std::wstring& target,
                  const std::string& name) {
    Handle file;
    // Writing alone, as a plain overwrite asks, so that a holder who shares writing but not
    // reading lets it in.
    if (const DWORD error = OpenRetried(file, target, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                        kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL))
        RaiseOn(error, name);
    LARGE_INTEGER oldSize{};
    if (!::GetFileSizeEx(file.get(), &oldSize))
        RaiseOn(::GetLastError(), name);
    const auto kept = static_cast<std::uint64_t>(oldSize.QuadPart);
    std::uint64_t copied = 0;
    if (size > kept) {
        const bool reserved =
            EndAt(file.get(), size) && MoveTo(file.get(), kept) && MoveTo(content, kept);
        const DWORD error =
            reserved ? CopyBytes(content, file.get(), size - kept, copied) : ::GetLastError();
        if (error != 0) {
            EndAt(file.get(), kept);
            ::FlushFileBuffers(file.get());
            RaiseOn(error, name);
        }
    }
    const std::uint64_t overwritten = size < kept ? size : kept;
    if (!MoveTo(file.get(), 0) || !MoveTo(content, 0))
        RaiseOn(::GetLastError(), name);
    if (const DWORD error = CopyBytes(content, file.get(), overwritten, copied))
        RaiseOn(error, name);
    if (!EndAt(file.get(), size) || !::FlushFileBuffers(file.get()))
        RaiseOn(::GetLastError(), name);
}

// A fresh hidden file ".quorvale.XXXXXX" in the destination's folder, which the system deletes
// when its handle closes, also when the program is killed, unless it is kept just before it is
// moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        static unsigned counter = 0;
        unsigned seed = ::GetCurrentProcessId() * 2654435761U ^
                        static_cast<unsigned>(::GetTickCount64()) ^ (++counter * 40503U);
        for (int attempt = 0; attempt < 100 && !file_.isOpen();
             ++attempt, seed = seed * 69069U + 1) {
            path_ = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + L".quorvale." + Hex(seed);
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
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (file_.isOpen())
            deleteOnClose(true);
        else if (kept_)
            ::DeleteFileW(path_.c_str());
    }

    bool created() const { return file_.isOpen(); }
    DWORD error() const { return error_; }
    HANDLE handle() const { return file_.get(); }
    const std::wstring& path() const { return path_; }

    // Gives the file the new name `target`, of no file yet, through its own handle.
    bool moveTo(const std::wstring& target) {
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

    // Lets go of the file, kept under its name for a replace by name, which it has to be closed
    // for; the object removes it unless `replaced` is called.
    bool keep() {
        if (!deleteOnClose(false))
            return false;
        file_.close();
        kept_ = true;
        return true;
    }
    void replaced() { kept_ = false; }

    // Opens the kept file again, to be read and then deleted.
    bool reopen() {
        file_.reset(Open(path_, GENERIC_READ | DELETE, kShareAll, OPEN_EXISTING, 0));
        if (!file_.isOpen())
            return false;
        kept_ = false;
        return deleteOnClose(true);
    }

private:
    static std::wstring Hex(unsigned value) {
        constexpr wchar_t kDigits[] = L"0123456789abcdef";
        std::wstring digits(6, L'0');
        for (wchar_t& digit : digits) {
            digit = kDigits[value & 0xFU];
            value >>= 4;
        }
        return digits;
    }

    bool deleteOnClose(bool remove) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = remove ? TRUE : FALSE;
        return ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                            sizeof disposition) != 0;
    }

    Handle file_;
    std::wstring path_;
    DWORD error_ = 0;
    bool kept_ = false;
};

// The file that `path` names, through the links it may be: the copy replaces a link's target, as
// a plain overwrite does, and keeps the link. `path` itself when nothing is there.
std::wstring LinkTarget(const std::wstring& path) {
    const Handle file(
        Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.isOpen())
        return path;
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file.get(), target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return path;
        if (length < target.size()) {
            target.resize(length);
            return target;
        }
        target.resize(length);
    }
}

// Refuses what a plain overwrite of the existing `target` would refuse: a folder, a read-only
// file, a file this user may not write, a file that another program holds without sharing it.
void CheckOverwritable(const std::wstring& target, DWORD attributes, const std::string& name) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay();
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        Raise(kPermissionDenied, ERROR_ACCESS_DENIED);
    Handle probe;
    if (const DWORD error = OpenRetried(probe, target, GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0))
        RaiseOn(error, name);
}

// The attributes that a file can be given; the others belong to how it is stored.
DWORD SettableAttributes(DWORD attributes) {
    constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                FILE_ATTRIBUTE_SYSTEM;
    const DWORD settable = attributes & kSettable;
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

// Gives the copy its attributes and the source's time of last change, as a copy made by Windows
// has.
bool Describe(HANDLE copy, DWORD attributes, HANDLE source) {
    FILE_BASIC_INFO sourceInfo{};
    if (!::GetFileInformationByHandleEx(source, FileBasicInfo, &sourceInfo, sizeof sourceInfo))
        return false;
    FILE_BASIC_INFO info{};
    info.LastWriteTime = sourceInfo.LastWriteTime;
    info.FileAttributes = attributes;
    return ::SetFileInformationByHandle(copy, FileBasicInfo, &info, sizeof info) != 0;
}

// Whether a replace refused with `error` may still be done as a plain overwrite does it, in
// place: another program holds the file with read and write sharing, or the folder may not be
// written although the file may.
bool MayWriteInPlace(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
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

// Puts the complete and flushed `temporary` in the place of the existing `target`: ReplaceFileW
// keeps what a plain overwrite keeps (the file's ACL, owner, attributes and streams). Where the
// file may not be renamed, since another program holds it without sharing that, or its folder may
// not be written, it is overwritten in place. The old file is renamed beside it for a moment and
// then removed, so that nothing else is ever made in the folder (wine's ReplaceFileW makes a file
// of its own there without that).
void Replace(TemporaryFile& temporary, std::uint64_t size, const std::wstring& target,
             const std::string& name) {
    Handle renamable;
    DWORD error = OpenRetried(renamable, target, DELETE, kShareAll, OPEN_EXISTING, 0);
    renamable.close();
    if (error == 0) {
        if (!temporary.keep())
            RaiseOn(::GetLastError(), name);
        const std::wstring old = temporary.path() + L"~";
        error = Retried([&] {
            return ::ReplaceFileW(target.c_str(), temporary.path().c_str(), old.c_str(),
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                  nullptr, nullptr) != 0;
        });
        if (error == 0) {
            temporary.replaced();
            Remove(old);
            return;
        }
        // The old file was moved aside, and the new one could not take its place: it goes back.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            Retried([&] {
                return ::MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
            });
            RaiseOn(error, name);
        }
    }
    if (!MayWriteInPlace(error) || !temporary.reopen())
        RaiseOn(error, name);
    WriteInPlace(temporary.handle(), size, target, name);
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    const std::wstring from = FullPath(WidePath(source));
    const std::wstring target = LinkTarget(FullPath(WidePath(destination)));

    const DWORD sourceAttributes = AttributesOf(from);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        RaiseCopyFailure(::GetLastError(), from, target, source);
    if ((sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay();
    const DWORD targetAttributes = AttributesOf(target);
    const bool replacing = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (replacing)
        CheckOverwritable(target, targetAttributes, destination);

    Handle input;
    if (const DWORD error =
            OpenRetried(input, from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN))
        RaiseCopyFailure(error, from, target, source);

    TemporaryFile temporary(ContainingFolder(target));
    if (!temporary.created()) {
        // No file can be made beside the destination, which itself may be written: the source
        // is the complete content, at hand.
        if (replacing && MayWriteInPlace(temporary.error())) {
            LARGE_INTEGER size{};
            if (!::GetFileSizeEx(input.get(), &size))
                RaiseOn(::GetLastError(), source);
            WriteInPlace(input.get(), static_cast<std::uint64_t>(size.QuadPart), target,
                         destination);
            return;
        }
        RaiseCopyFailure(temporary.error(), from, target, destination);
    }
    std::uint64_t size = 0;
    if (const DWORD error = CopyBytes(input.get(), temporary.handle(), kWholeFile, size))
        RaiseOn(error, source);
    // A replaced file keeps its own attributes; a new one takes the source's, but never
    // read-only, so that the next copy onto it is not refused.
    const DWORD attributes =
        replacing ? SettableAttributes(targetAttributes)
                  : SettableAttributes(sourceAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (!::FlushFileBuffers(temporary.handle()) ||
        !Describe(temporary.handle(), attributes, input.get()))
        RaiseOn(::GetLastError(), destination);
    input.close();

    if (replacing) {
        Replace(temporary, size, target, destination);
    } else if (!temporary.moveTo(target)) {
        RaiseCopyFailure(::GetLastError(), from, target, destination);
    }
}

// Windows offers no flush of a folder's entries; the new folder is as durable as the file system
// makes it.
void MakeFolder(const std::string& path) {
    const std::wstring folder = FullPath(WidePath(path));
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        Raise(kPathFileAccessError, error);
    Raise(IsFolder(ContainingFolder(folder)) ? NumberForError(error) : kPathNotFound, error);
}

} // namespace quorvale
