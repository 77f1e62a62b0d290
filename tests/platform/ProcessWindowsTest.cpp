#include "platform/Failure.h"
#include "platform/Process.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ThisProgramWindows.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>
#include <windows.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;
using Lines = std::vector<std::string>;

// The stand-in for the game, built beside the tests.
fs::path StandInGame() {
    return test::ThisProgram().parent_path() / "uo_standin.exe";
}

// Waits for a started program to end; one that has ended already leaves nothing to wait for.
void WaitForExit(std::int64_t processId) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return;
    constexpr DWORD kLongEnough = 60'000;
    ::WaitForSingleObject(process, kLongEnough);
    ::CloseHandle(process);
}

// What the stand-in wrote about its start once it has ended.
Lines ReportOf(std::int64_t processId) {
    WaitForExit(processId);
    const fs::path report = "run-" + std::to_string(processId);
    // With no report the lines are empty, so the caller's comparison fails and shows what it
    // expected.
    if (!fs::exists(report))
        return {};
    std::istringstream text(ReadFile(report));
    Lines lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

std::string Utf8(const fs::path& path) {
    // In C++20 this is a string of char8_t, which does not convert to std::string, so its bytes
    // are copied unchanged.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

int StartFailure(const std::string& command) {
    return test::FailureOf([&] { StartProgram(command, ShowMode::NoActivate); });
}

class ProcessWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(ProcessWindowsTest, startsTheGameOfTheCurrentFolderEachTimeWithNoArgumentsAndNoFocus) {
    // A folder name with a space and a letter beyond ASCII, as game folders often have.
    const fs::path gameFolder = fs::absolute(fs::path(L"Ultima Online \u00e9"));
    fs::create_directory(gameFolder);
    fs::current_path(gameFolder);
    fs::copy_file(StandInGame(), "uo.exe");

    const std::int64_t first = StartProgram("uo.exe", ShowMode::NoActivate);
    const std::int64_t second = StartProgram("uo.exe", ShowMode::NoActivate);

    EXPECT_NE(first, second);
    // The folder in UTF-8, the number of arguments, then the show mode, which is 4 for
    // SW_SHOWNOACTIVATE.
    const Lines expected = {Utf8(gameFolder), "0", "show mode given",
                            std::to_string(SW_SHOWNOACTIVATE)};
    EXPECT_EQ(ReportOf(first), expected);
    EXPECT_EQ(ReportOf(second), expected);
}

TEST_F(ProcessWindowsTest, aGameOnPathButNotInTheCurrentFolderIsNotStarted) {
    fs::create_directory("elsewhere");
    fs::copy_file(StandInGame(), "elsewhere\\uo.exe");
    // A search of PATH would find this copy first, so the failure below shows that none was made.
    const test::ScopedPath path(test::InFrontOfPath("elsewhere"));

    EXPECT_EQ(StartFailure("uo.exe"), kFileNotFound);
}

TEST_F(ProcessWindowsTest, aFolderOrAFileThatIsNoProgramIsAFailure) {
    fs::create_directory("uo.exe");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);

    // The empty folder must go before a file can take its name.
    fs::remove("uo.exe");
    WriteFile("uo.exe", "not a program");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);
}

TEST_F(ProcessWindowsTest, endingTheProgramStopsAtOnce) {
    // The statement runs in a child process, and the death test fails if EndProgram returns.
    EXPECT_EXIT(
        {
            EndProgram();
            WriteFile("after-end", "this must never run");
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists("after-end"));
}

} // namespace
} // namespace quorvale
