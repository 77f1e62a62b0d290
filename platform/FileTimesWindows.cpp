#include "platform/FileTimes.h"
#include "platform/TextWindows.h"

namespace quorvale {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601; the system clock counts from 1970.
constexpr long long kTicksFrom1601To1970 = 116'444'736'000'000'000LL;

} // namespace

std::optional<FileTime> LastWritten(const std::string& path) noexcept {
    try {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;
        const long long ticks = static_cast<long long>(
            (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime);
        const std::chrono::duration<long long, std::ratio<1, 10'000'000>> since(
            ticks - kTicksFrom1601To1970);
        return FileTime(std::chrono::duration_cast<FileTime::duration>(since));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvale
