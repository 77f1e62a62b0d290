#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorvale {

using FileTime = std::chrono::system_clock::time_point;

// When the file at `path` was last written, or nothing when there is no file there (or it cannot
// be looked at). Never raises a failure: it only tells.
std::optional<FileTime> LastWritten(const std::string& path) noexcept;

} // namespace quorvale
