#include "platform/DestinationWindows.h"

#include "platform/FailureWindows.h"
#include "platform/HandleWindows.h"
#include "platform/PathsWindows.h"

#include <vector>
#include <winternl.h>

namespace quorvale {

namespace {

// The final path of the open `file` as the object manager names it, for where
// GetFinalPathNameByHandleW fails with ERROR_MORE_DATA whatever its buffer: wine's reads the name
// into a buffer of MAX_PATH of its own. Only a name of the form "\??\C:\..." is taken, as
// "\\?\C:\..."; empty otherwise.
std::wstring ObjectName(HANDLE file) {
    // Looked up in ntdll, which every process has loaded, so that the program imports nothing
    // beyond the Win32 libraries.
    using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryObject>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (query == nullptr)
        return {};
    std::vector<char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024 * sizeof(wchar_t));
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = query(file, ObjectNameInformation, buffer.data(),
                                      static_cast<ULONG>(buffer.size()), &needed);
        if (NT_SUCCESS(status))
            break;
        if (needed <= buffer.size())
            return {};
        buffer.resize(needed);
    }
    const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
    const std::wstring name(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
    // A name under the folder of DOS devices ("\??\C:\...", "\??\UNC\..." and, under wine,
    // "\??\unix\...") is a path once written with the prefix of long paths; a device's own
    // name ("\Device\...") is none.
    if (!name.starts_with(L"\\??\\") || name.size() <= 4)
        return {};
    return L"\\\\?\\" + name.substr(4);
}

} // namespace

std::wstring LinkTarget(const std::wstring& path, const std::string& name) {
    const Handle file(
        Open(path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.isOpen())
        return path;
    // Sized from the length the system gives when it does not fit.
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file.get(), target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
        if (length > 0 && length < target.size()) {
            target.resize(length);
            return target;
        }
        if (length > 0) {
            target.resize(length);
            continue;
        }
        const DWORD error = ::GetLastError();
        // The path is there but too long for the system to give (wine past MAX_PATH): taking
        // the link's own name would replace the link, so the copy is refused if its name
        // cannot be read from the handle either.
        if (error == ERROR_MORE_DATA) {
            if (std::wstring named = ObjectName(file.get()); !named.empty())
                return named;
            RaiseOn(ERROR_FILENAME_EXCED_RANGE, name);
        }
        const DWORD attributes = AttributesOf(path);
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return path;
        RaiseOn(error, name);
    }
}

void CheckOverwritable(const std::wstring& target, DWORD attributes, const std::string& name) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay(name);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        RaiseOn(ERROR_ACCESS_DENIED, name);
    Handle probe;
    if (const DWORD error = OpenRetried(probe, target, GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0))
        RaiseOn(error, name);
}

} // namespace quorvale
