#pragma once

// Paths as the file services take them apart. On Windows they are the wide strings that the
// Windows functions take, handled without std::filesystem, whose path conversions would link
// libstdc++'s whole locale machinery into the program; elsewhere std::filesystem's paths.

#ifdef _WIN32
#include <string>
#else
#include <filesystem>
#endif

namespace quorvale {

#ifdef _WIN32

// The folder that holds `path`: "." for a bare name in the current directory, the drive alone
// for a name relative to a drive's current folder ("C:name"), and a root with its separator
// ("C:\", "\").
inline std::wstring FolderOf(const std::wstring& path) {
    const bool drive = path.size() >= 2 && path[1] == L':';
    const std::size_t root = drive ? 2 : 0;
    std::size_t end = path.find_last_of(L"\\/");
    if (end == std::wstring::npos || end < root)
        return drive ? path.substr(0, 2) : L".";
    while (end > root && (path[end - 1] == L'\\' || path[end - 1] == L'/'))
        --end;
    return end == root ? path.substr(0, root + 1) : path.substr(0, end);
}

// `name` in the folder `folder`, with one separator between them.
inline std::wstring PathIn(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + name;
    return folder + L'\\' + name;
}

#else

// The folder that holds `path`: "." for a bare name in the current directory.
inline std::filesystem::path FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

#endif

} // namespace quorvale
