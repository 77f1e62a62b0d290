#include "platform/WriteInPlaceWindows.h"

#include "platform/BytesWindows.h"
#include "platform/FailureWindows.h"
#include "platform/HandleWindows.h"
#include "platform/PathsWindows.h"

namespace quorvale {
namespace {

// A whole copy of a file's old contents, open, with its path.
struct KeptCopy {
    Handle file;
    std::wstring path;
};

// Copies the `size` bytes of `from`, from its start, to where `to` stands. Gives the error, 0
// when every byte is there.
DWORD CopyWhole(HANDLE from, HANDLE to, std::uint64_t size) {
    std::uint64_t copied = 0;
    if (!MoveTo(from, 0))
        return ::GetLastError();
    if (const DWORD error = CopyBytes(from, to, size, copied))
        return error;
    return copied == size ? 0 : ERROR_HANDLE_EOF;
}

// Makes in `folder` the copy of the `size` bytes of `old`, the file named `fileName`, under a name
// of no file yet: "uo.cfg.quorvale-old", or with a number after it while a copy kept from an
// earlier failure is there. It is marked for deletion until the caller unmarks it. Gives the
// error, 0 when the copy is whole and flushed.
DWORD MakeKeptCopy(KeptCopy& kept, const std::wstring& folder, const std::wstring& fileName,
                   HANDLE old, std::uint64_t size) {
    const std::wstring stem = PathIn(folder, fileName + L".quorvale-old");
    DWORD error = ERROR_FILE_EXISTS;
    for (int number = 1; number < 100 && !kept.file.isOpen(); ++number) {
        kept.path = number == 1 ? stem : stem + L'-' + std::to_wstring(number);
        error = OpenRetried(kept.file, kept.path, GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!kept.file.isOpen())
        return error;
    if (!MarkForDeletion(kept.file.get(), true)) {
        error = ::GetLastError();
        kept.file.close();
        ::DeleteFileW(kept.path.c_str());
        return error;
    }
    error = CopyWhole(old, kept.file.get(), size);
    if (error == 0 && !::FlushFileBuffers(kept.file.get()))
        error = ::GetLastError();
    if (error != 0)
        kept.file.close();
    return error;
}

// The user's own folder for the copies that cannot be kept beside their files, made if need be;
// empty where the system names none.
std::wstring OwnFolder() {
    const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    std::wstring folder(size, L'\0');
    const DWORD length =
        size == 0 ? 0 : ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size);
    if (length == 0 || length >= size)
        return {};
    folder.resize(length);
    folder = FullPath(PathIn(folder, L"Quorvale"));
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Keeps a whole copy of the `size` bytes of `old`, the file `target`, beside it or else in the
// user's own folder. Raises on `name` when it can be kept nowhere, with nothing changed.
KeptCopy KeepOldContents(HANDLE old, std::uint64_t size, const std::wstring& target,
                         const std::string& name) {
    const std::wstring fileName = target.substr(target.find_last_of(L'\\') + 1);
    KeptCopy kept;
    const DWORD error = MakeKeptCopy(kept, ContainingFolder(target), fileName, old, size);
    if (error == 0)
        return kept;
    if (const std::wstring own = OwnFolder();
        !own.empty() && MakeKeptCopy(kept, own, fileName, old, size) == 0)
        return kept;
    RaiseOn(error, name);
}

// Writes the `size` bytes of `content` over `file`, which holds `old` bytes: the part past the old
// end first, then the rest, cut to length and flushed. Gives the error, 0 when the new contents
// are whole.
DWORD Overwrite(HANDLE content, std::uint64_t size, HANDLE file, std::uint64_t old) {
    std::uint64_t copied = 0;
    if (size > old) {
        if (!EndAt(file, size) || !MoveTo(file, old) || !MoveTo(content, old))
            return ::GetLastError();
        if (const DWORD error = CopyBytes(content, file, size - old, copied))
            return error;
    }
    if (!MoveTo(file, 0) || !MoveTo(content, 0))
        return ::GetLastError();
    if (const DWORD error = CopyBytes(content, file, size < old ? size : old, copied))
        return error;
    return EndAt(file, size) && ::FlushFileBuffers(file) ? 0 : ::GetLastError();
}

// Writes the kept `size` bytes back over `file`. Gives whether they are all back.
bool WriteBack(HANDLE kept, std::uint64_t size, HANDLE file) {
    return MoveTo(file, 0) && CopyWhole(kept, file, size) == 0 && EndAt(file, size) &&
           ::FlushFileBuffers(file);
}

} // namespace

bool MayWriteInPlace(DWORD error) {
    // What another program's holding explains, but a locked range, which an overwrite meets too.
    return MayPass(error) && error != ERROR_LOCK_VIOLATION;
}

void WriteInPlace(HANDLE content, std::uint64_t size, const std::wstring& target,
                  const std::string& name) {
    Handle file;
    // Reading too, for the old contents: a holder who shares writing but not reading refuses it.
    if (const DWORD error = OpenRetried(file, target, GENERIC_READ | GENERIC_WRITE, kShareAll,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL))
        RaiseOn(error, name);
    LARGE_INTEGER oldSize{};
    if (!::GetFileSizeEx(file.get(), &oldSize))
        RaiseOn(::GetLastError(), name);
    const auto old = static_cast<std::uint64_t>(oldSize.QuadPart);
    const KeptCopy kept = KeepOldContents(file.get(), old, target, name);
    // From the first byte overwritten, a kill leaves the copy.
    if (!MarkForDeletion(kept.file.get(), false))
        RaiseOn(::GetLastError(), name);

    if (const DWORD error = Overwrite(content, size, file.get(), old)) {
        if (!WriteBack(kept.file.get(), old, file.get()))
            RaiseOn(error, name, OldContentsKeptIn(ShownPath(kept.path)));
        MarkForDeletion(kept.file.get(), true);
        RaiseOn(error, name, OldContentsBack());
    }
    MarkForDeletion(kept.file.get(), true);
}

} // namespace quorvale
