#pragma once

// Paths as the Windows file services take them apart: the wide strings that the Windows functions
// take, handled without std::filesystem, whose path conversions would link libstdc++'s whole
// locale machinery into the program. Windows builds only.

#include "platform/ApiWindows.h"

#include <string>

namespace quorvale {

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

// `path` made absolute, with the "\\?\" prefix that lifts the limit of MAX_PATH, so that no part
// of a copy is held to it.
std::wstring FullPath(const std::wstring& path);

// The absolute `path` as the player reads it, in UTF-8 and without the "\\?\" prefix.
std::string ShownPath(const std::wstring& path);

// The folder that holds the absolute `path`, with the separator that a drive's root needs.
std::wstring ContainingFolder(const std::wstring& path);

// The attributes of `path`, or INVALID_FILE_ATTRIBUTES when nothing is there.
inline DWORD AttributesOf(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

inline bool IsFolder(const std::wstring& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace quorvale
