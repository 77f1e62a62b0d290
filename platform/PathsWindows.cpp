/*
 * Builds the absolute, prefixed form of a path, turns it back into readable text, and cuts it down
 * to its folder.
 */
#include "platform/PathsWindows.h"

#include "platform/FailureWindows.h"

namespace quorvale {

std::wstring FullPath(const std::wstring& path) {
    const std::wstring prefix = L"\\\\?\\";
    if (path.starts_with(prefix))
        return path;
    // This size counts the terminating null, the later length does not: C:\a gives 5, then 4.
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

std::string ShownPath(const std::wstring& path) {
    // Dropping 7 characters keeps the separator before the server, so one more restores
    // \\server\share.
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return Narrow(L"\\" + path.substr(7));
    return Narrow(path.starts_with(L"\\\\?\\") ? path.substr(4) : path);
}

std::wstring ContainingFolder(const std::wstring& path) {
    // \\?\C:\a.txt is cut to \\?\C:, which names the drive and not its root folder until the
    // separator is back.
    std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    if (folder.ends_with(L':'))
        folder += L'\\';
    return folder;
}

} // namespace quorvale
