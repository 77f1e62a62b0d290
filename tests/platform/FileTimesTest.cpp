// The times of files, which both systems tell alike. Each file is dated by the system's own call,
// apart from the code under test.
#include "platform/FileTimes.h"

#include "tests/support/TestFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 14 November 2023, 22:13:20.1234567 UTC: a whole number of the 100-nanosecond ticks that Windows
// keeps, with a part of a second that a time read in whole seconds or milliseconds would lose.
const FileTime kWritten(std::chrono::duration_cast<FileTime::duration>(1'700'000'000s +
                                                                       123'456'700ns));

// Dates the last write of the file at `path` at kWritten.
void DateAtWritten(const std::string& path) {
#ifdef _WIN32
    const SYSTEMTIME utc{2023, 11, 2, 14, 22, 13, 20, 123};
    FILETIME time{};
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &time));
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    ticks.QuadPart += 4'567; // the 456.7 microseconds past the millisecond
    time = {ticks.LowPart, ticks.HighPart};
    const HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const BOOL set = ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
    ASSERT_TRUE(set);
#else
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

TEST(FileTimesTest, tellsWhenAFileWasLastWrittenToTheTick) {
    const test::TestFolder folder;
    fs::create_directory("Quorvale");
    test::WriteFile("Quorvale/character1uo.cfg", "backup");
    DateAtWritten("Quorvale/character1uo.cfg");

    EXPECT_EQ(LastWritten("Quorvale/character1uo.cfg"), kWritten);
}

// A folder has a time of its own, but it is no file written.
TEST(FileTimesTest, tellsNothingWhereNoFileIs) {
    const test::TestFolder folder;
    fs::create_directory("Quorvale");
    test::WriteFile("uo.cfg", "settings");
    for (const std::string path : {"", "missing", "missing/uo.cfg", "uo.cfg/inner", "Quorvale"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LastWritten(path), std::nullopt);
    }
}

} // namespace
} // namespace quorvale
