// The file services on Windows: what a copy and the making of a folder do, step by step, from the
// parts beside them (the destination, the temporary file, what a copy is given, moving the bytes,
// writing in place). Paths are plain wide strings, made absolute with the "\\?\" prefix so that no
// part of the copy is held to MAX_PATH; std::filesystem stays out, since it brings the C++
// library's locale machinery into the program.
#include "platform/BytesWindows.h"
#include "platform/DestinationWindows.h"
#include "platform/FailureWindows.h"
#include "platform/FileServices.h"
#include "platform/HandleWindows.h"
#include "platform/MetadataWindows.h"
#include "platform/PathsWindows.h"
#include "platform/TemporaryFileWindows.h"
#include "platform/WriteInPlaceWindows.h"

#include <cstdint>
#include <string>

namespace quorvale {
namespace {

// Puts the complete and flushed `temporary` in the place of the existing `target`. Where it may
// not be put there, since another program holds the file or its new copy without sharing that, or
// the folder lets no file be replaced, the file is overwritten in place, as the system's own copy
// would write it: from its new copy, or from the `source` where a program that shares nothing
// holds the new copy.
void Replace(TemporaryFile& temporary, HANDLE source, std::uint64_t size,
             const std::wstring& target, const std::string& name) {
    const DWORD error = temporary.replace(target, name);
    if (error == 0)
        return;
    if (!MayWriteInPlace(error))
        RaiseOn(error, name);
    WriteInPlace(temporary.created() ? temporary.handle() : source, size, target, name);
}

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    const std::wstring from = FullPath(WidePath(source));
    const std::wstring target = LinkTarget(FullPath(WidePath(destination)), destination);

    const DWORD sourceAttributes = AttributesOf(from);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        RaiseCopyFailure(::GetLastError(), from, target, source);
    if ((sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay(source);
    const DWORD targetAttributes = AttributesOf(target);
    const bool replacing = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (replacing)
        CheckOverwritable(target, targetAttributes, destination);

    // Sharing all, as CopyFileW does, so that a game file that the running game holds open for
    // writing is saved whenever the system's own copy could copy it.
    Handle input;
    if (const DWORD error = OpenRetried(input, from, GENERIC_READ, kShareAll, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN))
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
    Describe(temporary.handle(), attributes, input.get());
    if (!::FlushFileBuffers(temporary.handle()))
        RaiseOn(::GetLastError(), destination);

    if (replacing) {
        Replace(temporary, input.get(), size, target, destination);
    } else if (!temporary.moveTo(target)) {
        RaiseCopyFailure(::GetLastError(), from, target, destination);
    }
}

// Windows offers no flush of a folder's entries; a rename or a new folder is as durable as the file
// system makes it.
void FlushFolder(const std::string& /*path*/) noexcept {}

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
