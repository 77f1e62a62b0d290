#include "platform/Process.h"

#include "platform/Failure.h"
#include "tests/support/ProgramStandIns.h"
#include "tests/support/TestFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::InFrontOfPath;
using test::LinesOnceThere;
using test::ScopedPath;
using test::WriteFile;
using test::WriteScript;

int StartFailure(const std::string& command) {
    return test::FailureOf([&] { StartProgram(command, ShowMode::NoActivate); });
}

class ProcessTest : public testing::Test {
protected:
    test::TestFolder folder;
    const std::string gameFolder = fs::current_path().string();
};

TEST_F(ProcessTest, startsTheGameOfTheCurrentFolderEachTimeWithNoArguments) {
    WriteScript("uo.exe", "echo \"$PWD|$#\" >> runs");

    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);
    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

    const std::string run = gameFolder + "|0";
    EXPECT_EQ(LinesOnceThere("runs", 2), (std::vector<std::string>{run, run}));
}

TEST_F(ProcessTest, aGameOnPathButNotInTheFolderIsNotStarted) {
    fs::create_directory("elsewhere");
    WriteScript("elsewhere/uo.exe", "echo started >> \"$0.runs\"");
    const ScopedPath path(InFrontOfPath("elsewhere"));

    EXPECT_EQ(StartFailure("uo.exe"), kFileNotFound);
    EXPECT_FALSE(fs::exists("elsewhere/uo.exe.runs"));
}

TEST_F(ProcessTest, aGameTheSystemCannotRunGoesToWine) {
    WriteFile("uo.exe", "MZ, a Windows program");
    fs::create_directory("tools");
    WriteScript("tools/wine", "echo \"$PWD|$#|$1\" >> runs");
    const ScopedPath path(InFrontOfPath("tools"));

    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

    EXPECT_EQ(LinesOnceThere("runs", 1), (std::vector<std::string>{gameFolder + "|1|./uo.exe"}));
}

TEST_F(ProcessTest, aGameThatCannotBeStartedIsAFailure) {
    WriteFile("uo.exe", "MZ, a Windows program");
    const ScopedPath path("no-wine-here");
    EXPECT_EQ(StartFailure("uo.exe"), kPermissionDenied);

    fs::remove("uo.exe");
    fs::create_directory("uo.exe");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);
}

// A relative entry of PATH ("." or "tools") names a folder by where the program stands, the game
// folder: a "wine" found there is never started.
TEST_F(ProcessTest, wineIsSoughtOnlyInTheAbsoluteEntriesOfPath) {
    WriteFile("uo.exe", "MZ, a Windows program");
    WriteScript("wine", "echo \"game folder|$1\" >> runs");
    fs::create_directory("tools");
    WriteScript("tools/wine", "echo \"relative|$1\" >> runs");
    for (const char* relative : {".", "tools", "./tools", ":tools::."}) {
        SCOPED_TRACE(relative);
        const ScopedPath path(relative);
        EXPECT_EQ(StartFailure("uo.exe"), kPermissionDenied);
    }
    fs::create_directory("absolute");
    WriteScript("absolute/wine", "echo \"absolute|$1\" >> runs");
    const ScopedPath path(".:tools:" + fs::absolute("absolute").string());

    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

    EXPECT_EQ(LinesOnceThere("runs", 1), (std::vector<std::string>{"absolute|./uo.exe"}));
}

TEST_F(ProcessTest, endingTheProgramStopsAtOnceAndTheGameRunsOn) {
    // The game lets go of the test's output, which the death test reads to its end.
    WriteScript("uo.exe", "echo $$ > game.pid; exec sleep 30 </dev/null >/dev/null 2>&1");

    EXPECT_EXIT(
        {
            StartProgram("uo.exe", ShowMode::NoActivate);
            EndProgram();
            WriteFile("after-end", "this must never run");
        },
        testing::ExitedWithCode(0), "");

    const std::vector<std::string> pid = LinesOnceThere("game.pid", 1);
    ASSERT_EQ(pid.size(), 1U);
    const pid_t game = std::stoi(pid[0]);
    EXPECT_EQ(::kill(game, 0), 0) << "the game must outlive the program that started it";
    ::kill(game, SIGKILL);
    EXPECT_FALSE(fs::exists("after-end"));
}

} // namespace
} // namespace quorvale
