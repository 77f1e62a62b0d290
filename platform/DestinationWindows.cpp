#include "platform/DestinationWindows.h"

#include "platform/FailureWindows.h"
#include "platform/HandleWindows.h"

namespace quorvale {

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
