// The contract of starting and ending programs, which both systems keep: each case runs in the
// Linux and in the Windows build, with sections for what each system does its own way. The game
// is a shell script on POSIX and the stand-in game built beside the tests on Windows.
#include "platform/Process.h"

#include "platform/Failure.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/support/ThisProgramWindows.h"

#include <sstream>
#include <windows.h>
#else
#include "tests/support/ProgramStandIns.h"

#include <csignal>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::InFrontOfPath;
using test::ScopedPath;
using test::WriteFile;
using Lines = std::vector<std::string>;

int StartFailure(const std::string& command) {
    return test::FailureOf([&] { StartProgram(command, ShowMode::NoActivate); });
}

#ifdef _WIN32
// The stand-in for the game, built beside the tests.
fs::path StandInGame() {
    return test::ThisProgram().parent_path() / "uo_standin.exe";
}

// Puts the stand-in game at `path`.
void PlaceGame(const fs::path& path) {
    fs::copy_file(StandInGame(), path);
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
    if (!fs::exists(report))
        return {};
    std::istringstream text(test::ReadFile(report));
    Lines lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}
#else
using test::LinesOnceThere;
using test::WriteScript;

// Puts a game at `path` that notes each start in "PATH.runs".
void PlaceGame(const fs::path& path) {
    WriteScript(path, "echo started >> \"$0.runs\"");
}
#endif

class ProcessTest : public testing::Test {
protected:
    test::TestFolder folder;
    const std::string gameFolder = fs::current_path().string();
};

TEST_F(ProcessTest, startsTheGameOfTheCurrentFolderEachTimeWithNoArguments) {
#ifdef _WIN32
    // A folder name with a space and a letter beyond ASCII, as game folders often have; the game
    // is shown without taking the focus.
    const fs::path spaced = fs::absolute(fs::path(L"Ultima Online \u00e9"));
    fs::create_directory(spaced);
    fs::current_path(spaced);
    PlaceGame("uo.exe");

    const std::int64_t first = StartProgram("uo.exe", ShowMode::NoActivate);
    const std::int64_t second = StartProgram("uo.exe", ShowMode::NoActivate);

    EXPECT_NE(first, second);
    const Lines expected = {test::Utf8(spaced), "0", "show mode given",
                            std::to_string(SW_SHOWNOACTIVATE)};
    EXPECT_EQ(ReportOf(first), expected);
    EXPECT_EQ(ReportOf(second), expected);
#else
    WriteScript("uo.exe", "echo \"$PWD|$#\" >> runs");

    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);
    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

    const std::string run = gameFolder + "|0";
    EXPECT_EQ(LinesOnceThere("runs", 2), (Lines{run, run}));
#endif
}

TEST_F(ProcessTest, aGameOnPathButNotInTheFolderIsNotStarted) {
    fs::create_directory("elsewhere");
    PlaceGame(fs::path("elsewhere") / "uo.exe");
    const ScopedPath path(InFrontOfPath("elsewhere"));

    EXPECT_EQ(StartFailure("uo.exe"), kFileNotFound);
#ifndef _WIN32
    EXPECT_FALSE(fs::exists("elsewhere/uo.exe.runs"));
#endif
}

TEST_F(ProcessTest, aGameThatCannotBeStartedIsAFailure) {
#ifdef _WIN32
    // A file that is no program.
    WriteFile("uo.exe", "MZ, a Windows program");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);
    fs::remove("uo.exe");
#endif
    fs::create_directory("uo.exe");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);
}

// The folder that the game's files are looked for in, named as the player knows it.
TEST_F(ProcessTest, theCurrentFolderIsNamedAbsoluteInUtf8) {
    const fs::path spaced = fs::absolute(fs::path(u8"Ultima Online \u00e9"));
    fs::create_directory(spaced);
    fs::current_path(spaced);

    EXPECT_EQ(CurrentFolder(), test::Utf8(spaced));
#ifndef _WIN32
    // A folder removed under the program is named by the path it had.
    fs::remove(spaced);
    EXPECT_EQ(CurrentFolder(), test::Utf8(spaced));
#endif
}

// The death test's child ends; on POSIX the game it started is then still there. (A Windows death
// test runs its statement in a program started afresh, whose game folder is not this one.)
TEST_F(ProcessTest, endingTheProgramStopsAtOnceAndTheGameRunsOn) {
#ifdef _WIN32
    EXPECT_EXIT(
        {
            EndProgram();
            WriteFile("after-end", "this must never run");
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists("after-end"));
#else
    // The game lets go of the test's output, which the death test reads to its end.
    WriteScript("uo.exe", "echo $$ > game.pid; exec sleep 30 </dev/null >/dev/null 2>&1");

    EXPECT_EXIT(
        {
            StartProgram("uo.exe", ShowMode::NoActivate);
            EndProgram();
            WriteFile("after-end", "this must never run");
        },
        testing::ExitedWithCode(0), "");

    const Lines pid = LinesOnceThere("game.pid", 1);
    ASSERT_EQ(pid.size(), 1U);
    const pid_t game = std::stoi(pid[0]);
    EXPECT_EQ(::kill(game, 0), 0) << "the game must outlive the program that started it";
    ::kill(game, SIGKILL);
    EXPECT_FALSE(fs::exists("after-end"));
#endif
}

#ifndef _WIN32
// What POSIX alone does: a Windows game goes to wine, found on PATH or where Debian puts its
// loaders.

// Where Debian's wine32 and wine64 packages put their loaders.
const fs::path kDebiansWineLoaders = "/usr/lib/wine";

// Debian's folder of wine loaders hidden under an empty small disk for the life of the object, so
// that the test decides which loaders there are. Where there is no such folder there is nothing to
// hide, and no loader can be put there either.
class WineLoaders {
public:
    WineLoaders() {
        if (fs::is_directory(kDebiansWineLoaders))
            disk_.emplace(kDebiansWineLoaders, 64 * test::kKiB);
    }
    // Why the loaders of this machine cannot be hidden, or nothing when there are none or they are.
    std::string whyNotHidden() const { return disk_ ? disk_->whyNot() : std::string(); }
    // Why no loader can be put into their folder, or nothing.
    std::string whyNotPlaceable() const {
        return disk_ ? disk_->whyNot() : "this system has no " + kDebiansWineLoaders.string();
    }

private:
    std::optional<test::SmallDisk> disk_;
};

TEST_F(ProcessTest, aGameTheSystemCannotRunGoesToWine) {
    WriteFile("uo.exe", "MZ, a Windows program");
    fs::create_directory("tools");
    WriteScript("tools/wine", "echo \"$PWD|$#|$1\" >> runs");
    const ScopedPath path(InFrontOfPath("tools"));

    EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

    EXPECT_EQ(LinesOnceThere("runs", 1), (Lines{gameFolder + "|1|./uo.exe"}));
}

// Debian's wine32 and wine64 give the loaders without the wine command: with no wine on PATH,
// the game goes to the loader that the command would take, the 32-bit one first.
TEST_F(ProcessTest, withNoWineOnPathTheGameGoesToTheLoaderOfDebiansWinePackages) {
    const WineLoaders loaders;
    if (!loaders.whyNotPlaceable().empty())
        GTEST_SKIP() << "needs Debian's folder of wine loaders on a small disk of its own: "
                     << loaders.whyNotPlaceable();
    WriteFile("uo.exe", "MZ, a Windows program");
    const ScopedPath path("no-wine-here");
    struct Case {
        std::vector<const char*> installed;
        const char* started;
    };
    const Case cases[] = {{{"wine64"}, "wine64"}, {{"wine64", "wine"}, "wine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        for (const char* loader : c.installed)
            WriteScript(kDebiansWineLoaders / loader, "echo \"$0|$PWD|$#|$1\" >> runs");

        EXPECT_GT(StartProgram("uo.exe", ShowMode::NoActivate), 0);

        const fs::path loader = kDebiansWineLoaders / c.started;
        EXPECT_EQ(LinesOnceThere("runs", 1),
                  (Lines{loader.string() + "|" + gameFolder + "|1|./uo.exe"}));
        fs::remove("runs");
    }
}

// With no wine anywhere, the failure says what the game needs, whether or not the Windows
// program is marked as executable.
TEST_F(ProcessTest, aWindowsGameWithNoWineAnywhereSaysThatWineIsNeeded) {
    const WineLoaders loaders;
    if (!loaders.whyNotHidden().empty())
        GTEST_SKIP() << "needs this machine's wine loaders hidden: " << loaders.whyNotHidden();
    WriteFile("uo.exe", "MZ, a Windows program");
    const ScopedPath path("no-wine-here");
    for (const fs::perms mode : {fs::perms::owner_read, fs::perms::owner_all}) {
        fs::permissions("uo.exe", mode);
        EXPECT_EQ(StartFailure("uo.exe"), kPermissionDenied);
        EXPECT_EQ(test::FailureDescriptionOf([] { StartProgram("uo.exe", ShowMode::NoActivate); }),
                  "Permission denied (wine is needed to run the game, and none was found)");
    }
}

// A relative entry of PATH ("." or "tools") names a folder by where the program stands, the game
// folder: a "wine" found there is never started.
TEST_F(ProcessTest, wineIsSoughtOnlyInTheAbsoluteEntriesOfPath) {
    const WineLoaders loaders;
    if (!loaders.whyNotHidden().empty())
        GTEST_SKIP() << "needs this machine's wine loaders hidden: " << loaders.whyNotHidden();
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

    EXPECT_EQ(LinesOnceThere("runs", 1), (Lines{"absolute|./uo.exe"}));
}
#endif

} // namespace
} // namespace quorvale
