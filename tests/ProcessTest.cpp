/*
 * Runs StartProgram and EndProgram against real processes, with shell scripts in place of the game
 * and of wine. Each test works in a fresh folder that is the current directory, and judges the
 * outcome by the failure number or by what the scripts wrote to files. Those files are polled for,
 * because a started program writes them on its own time. Tests that need a different PATH set it
 * through ScopedPath, which puts the old value back.
 */
#include "Process.h"

#include "Failure.h"
#include "TestFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

// The lines of `path` once it holds `count` of them; a started program writes it a moment later.
std::vector<std::string> LinesOnceThere(const fs::path& path, std::size_t count) {
    std::vector<std::string> lines;
    // At most 500 waits of 10 ms, about five seconds. When they run out, the lines read so far are
    // returned, so a program that never ran fails the caller's comparison instead of hanging the
    // test.
    for (int attempt = 0; attempt < 500 && lines.size() < count; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines.clear();
        std::error_code error;
        if (fs::exists(path, error)) {
            std::istringstream text(ReadFile(path));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
        }
    }
    return lines;
}

// Gives 0 when the program started. FailureNumber is called inside the handler, while the
// exception is still the current one.
int StartFailure(const std::string& command) {
    try {
        StartProgram(command, kShowNoActivate);
        return 0;
    } catch (const Failure&) {
        return FailureNumber();
    }
}

// The tests change the environment on their one thread, before any program is started.
std::string CurrentPath() {
    const char* path = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    return path ? path : "";
}

void SetPath(const std::string& value) {
    ::setenv("PATH", value.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

// Sets PATH for the life of the object.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value)
        : saved_(CurrentPath()) {
        SetPath(value);
    }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;
    ~ScopedPath() { SetPath(saved_); }

private:
    std::string saved_;
};

std::string InFrontOfPath(const fs::path& folder) {
    return fs::absolute(folder).string() + ":" + CurrentPath();
}

class ProcessTest : public testing::Test {
protected:
    // Must stay declared before gameFolder: members are initialised in order, and current_path()
    // has to be read after TestFolder has changed the directory.
    test::TestFolder folder;
    const std::string gameFolder = fs::current_path().string();
};

TEST_F(ProcessTest, startsTheGameOfTheCurrentFolderEachTimeWithNoArguments) {
    // Each run appends its working directory and argument count, so two starts leave two lines,
    // each ending in "|0".
    WriteScript("uo.exe", "echo \"$PWD|$#\" >> runs");

    EXPECT_GT(StartProgram("uo.exe", kShowNoActivate), 0);
    EXPECT_GT(StartProgram("uo.exe", kShowNoActivate), 0);

    const std::string run = gameFolder + "|0";
    EXPECT_EQ(LinesOnceThere("runs", 2), (std::vector<std::string>{run, run}));
}

TEST_F(ProcessTest, aGameOnPathButNotInTheFolderIsNotStarted) {
    fs::create_directory("elsewhere");
    // "$0.runs" puts the trace beside the script itself, so it would show up there whatever
    // directory the script ran in.
    WriteScript("elsewhere/uo.exe", "echo started >> \"$0.runs\"");
    const ScopedPath path(InFrontOfPath("elsewhere"));

    EXPECT_EQ(StartFailure("uo.exe"), kFileNotFound);
    EXPECT_FALSE(fs::exists("elsewhere/uo.exe.runs"));
}

TEST_F(ProcessTest, aGameTheSystemCannotRunGoesToWine) {
    // WriteFile sets no execute permission, unlike WriteScript, so the system refuses to run this
    // file directly.
    WriteFile("uo.exe", "MZ, a Windows program");
    fs::create_directory("tools");
    WriteScript("tools/wine", "echo \"$PWD|$#|$1\" >> runs");
    const ScopedPath path(InFrontOfPath("tools"));

    EXPECT_GT(StartProgram("uo.exe", kShowNoActivate), 0);

    EXPECT_EQ(LinesOnceThere("runs", 1), (std::vector<std::string>{gameFolder + "|1|./uo.exe"}));
}

TEST_F(ProcessTest, aGameThatCannotBeStartedIsAFailure) {
    WriteFile("uo.exe", "MZ, a Windows program");
    // PATH names a folder that does not exist, so no wine is found and the failure reported is
    // that of the game file itself.
    const ScopedPath path("no-wine-here");
    EXPECT_EQ(StartFailure("uo.exe"), kPermissionDenied);

    fs::remove("uo.exe");
    fs::create_directory("uo.exe");
    EXPECT_EQ(StartFailure("uo.exe"), kPathFileAccessError);
}

TEST_F(ProcessTest, endingTheProgramStopsAtOnceAndTheGameRunsOn) {
    // The game lets go of the test's output, which the death test reads to its end.
    WriteScript("uo.exe", "echo $$ > game.pid; exec sleep 30 </dev/null >/dev/null 2>&1");

    // The block runs in a child process, so EndProgram ends that child and not the test run. The
    // files it leaves behind are then checked from here.
    EXPECT_EXIT(
        {
            StartProgram("uo.exe", kShowNoActivate);
            EndProgram();
            WriteFile("after-end", "this must never run");
        },
        testing::ExitedWithCode(0), "");

    const std::vector<std::string> pid = LinesOnceThere("game.pid", 1);
    ASSERT_EQ(pid.size(), 1U);
    const pid_t game = std::stoi(pid[0]);
    // Signal 0 delivers nothing and only asks whether the process exists. The script's exec keeps
    // its process id, so the id in game.pid is that of the sleep, which is then killed rather than
    // left for 30 seconds.
    EXPECT_EQ(::kill(game, 0), 0) << "the game must outlive the program that started it";
    ::kill(game, SIGKILL);
    EXPECT_FALSE(fs::exists("after-end"));
}

} // namespace
} // namespace quorvale
