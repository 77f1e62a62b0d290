#pragma once

#include <filesystem>

namespace quorvale {

// The folder that holds `path`: "." for a bare name in the current directory.
inline std::filesystem::path FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace quorvale
