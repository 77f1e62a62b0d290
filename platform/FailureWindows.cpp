#include "platform/FailureWindows.h"

#include "platform/PathsWindows.h"

namespace quorvale {

void RaiseOn(DWORD error, const std::string& name) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw Failure(kPermissionDenied, SystemWording(error) + ": \"" + name + "\"");
    RaiseError(error);
}

void RaiseCopyFailure(DWORD error, const std::wstring& source, const std::wstring& target,
                      const std::string& name) {
    try {
        const bool sourceFolder = IsFolder(ContainingFolder(source));
        if (sourceFolder && AttributesOf(source) == INVALID_FILE_ATTRIBUTES &&
            IsNotFound(::GetLastError()))
            Raise(kFileNotFound, error);
        if (!sourceFolder || !IsFolder(ContainingFolder(target)))
            Raise(kPathNotFound, error);
        RaiseOn(error, name);
    } catch (Failure& failure) {
        failure.setFile(name);
        throw;
    }
}

} // namespace quorvale
