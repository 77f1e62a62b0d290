/*
 * Converts a UTC file time to local time, has the system word the date and the clock separately,
 * and joins the two with a space.
 */
#include "app/win32/DateTime.h"

#include "platform/FileTimesWindows.h"
#include "platform/TextWindows.h"

#include <stdexcept>

namespace quorvale {
namespace {

// Asks `format` for the length first, then for the text.
template <typename Format>
std::wstring Formatted(Format format) {
    // With no buffer and size 0 the system returns the length needed, closing null included.
    const int length = format(nullptr, 0);
    if (length <= 0)
        throw std::runtime_error("the system cannot word the time");
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    // The count returned includes the closing null, which is dropped here: "10:31" comes back as 6
    // and is cut to 5.
    text.resize(static_cast<std::size_t>(format(text.data(), length) - 1));
    return text;
}

} // namespace

std::string SystemDateTime(FileTime time) {
    const FILETIME utc = ToFiletime(time);
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    // The null zone means the active one; summer time follows the date converted, not today's.
    if (!::FileTimeToSystemTime(&utc, &universal) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        throw std::runtime_error("the system cannot tell the local time");
    const std::wstring date = Formatted([&](wchar_t* text, int size) {
        return ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, text,
                                 size, nullptr);
    });
    const std::wstring clock = Formatted([&](wchar_t* text, int size) {
        return ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, text,
                                 size);
    });
    return Narrow(date + L' ' + clock);
}

} // namespace quorvale
