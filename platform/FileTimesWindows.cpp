/*
 * Converts between FILETIME and the system clock by shifting the epoch and rescaling the ticks,
 * and reads a file's last write time through that conversion.
 */
#include "platform/FileTimesWindows.h"

#include "platform/TextWindows.h"

namespace quorvale {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601; the system clock counts from 1970.
constexpr long long kTicksFrom1601To1970 = 116'444'736'000'000'000LL;
using Ticks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;

} // namespace

FileTime FromFiletime(const FILETIME& time) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const long long ticks = static_cast<long long>(
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    // For example, 116444736010000000 ticks leave 10000000 after the subtraction, one second into
    // 1970.
    return FileTime(
        std::chrono::duration_cast<FileTime::duration>(Ticks(ticks - kTicksFrom1601To1970)));
}

FILETIME ToFiletime(FileTime time) {
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count() + kTicksFrom1601To1970);
    return {static_cast<DWORD>(ticks & 0xFFFF'FFFFULL), static_cast<DWORD>(ticks >> 32)};
}

std::optional<FileTime> LastWritten(const std::string& path) noexcept {
    // Building the wide path may throw, and an exception leaving a noexcept function would end the
    // program.
    try {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;
        return FromFiletime(data.ftLastWriteTime);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvale
