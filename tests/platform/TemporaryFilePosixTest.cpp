// The file of a copy's new contents on POSIX systems: whichever signal ends the program and
// whenever it comes, each file is left old or new and nothing of the copy's own is left; what a
// killed copy left is removed by the next; and its name fits beside a destination of any name.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class TemporaryFilePosixTest : public testing::Test {
protected:
    test::TestFolder folder;
    test::StateHome state; // where a file written in place keeps its old contents
};

// The file services run under strace, which sends them the signal `signal` at their third write,
// with the kernel's copy refused so that the bytes go by plain writes.
std::vector<std::string> KilledAtTheThirdWrite(const std::string& signal) {
    return test::Injecting({"copy_file_range:error=EXDEV", "sendfile:error=EINVAL",
                            "write:signal=" + signal + ":when=3"});
}

// The program killed in the middle of a copy (SIGKILL comes by strace at the copy's third write)
// where the file system offers anonymous files: nothing is left beside the destination, which
// keeps its old contents.
TEST_F(TemporaryFilePosixTest, aKilledCopyLeavesNothingWhereTheFileSystemOffersAnonymousFiles) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    const int anonymous = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (anonymous < 0)
        FAIL() << "the test folder's file system offers no anonymous file (O_TMPFILE)";
    ::close(anonymous);
    WriteFile("source", test::Bytes(std::size_t{1} << 20, 3));
    WriteFile("uo.cfg", "old");
    const auto before = Snapshot();
    for (const char* destination : {"uo.cfg", "macros.txt"}) {
        SCOPED_TRACE(destination);
        EXPECT_EQ(
            test::RunFileServices(KilledAtTheThirdWrite("KILL"), {"copy", "source", destination})
                .status,
            128 + SIGKILL);
    }
    EXPECT_EQ(Snapshot(), before);
}

// On FAT, which offers no anonymous file, a copy ended by QUIT or ABRT removes its hidden
// temporary file itself; one ended by SIGKILL, which no program can handle, leaves it. The next
// copy into that folder removes it: a file of the temporary files' name that no running copy holds.
// It touches nothing else: not a name that only looks alike, not a kept copy of a file's old
// contents, not a folder, and not the temporary file of a copy that runs (here this test holds
// one, locked as a copy holds its own).
TEST_F(TemporaryFilePosixTest, whatAKilledCopyLeftOnFatIsRemovedByTheNextCopyAndNothingElse) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    test::FatDisk fat("fat", std::size_t{4} << 20);
    if (!fat.mounted())
        GTEST_SKIP() << fat.whyNot();
    WriteFile("source", test::Bytes(std::size_t{1} << 20, 3));
    const test::Files others = {{".quorvale.Ab3", "too short"},
                                {".quorvale.Ab3dE9x", "too long"},
                                {".quorvale.Ab3dE9.old", "a kept copy of old contents"},
                                {".quorvale.Ab-dE9", "a letter that no temporary name has"},
                                {"quorvale.Ab3dE9", "not hidden"},
                                {".quorvale.Ab3dE8/", ""},
                                {".quorvale.Ab3dE8/inside", "in a folder"},
                                {".quorvale.Held01", "a running copy's"}};
    fs::create_directory("fat/.quorvale.Ab3dE8");
    for (const auto& [name, bytes] : others) {
        if (!name.ends_with('/'))
            WriteFile(fs::path("fat") / name, bytes);
    }
    const int running = ::open("fat/.quorvale.Held01", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
    test::Files old = others;
    old["uo.cfg"] = "old";

    const std::pair<const char*, int> endings[] = {
        {"QUIT", SIGQUIT}, {"ABRT", SIGABRT}, {"KILL", SIGKILL}};
    for (const auto& [name, number] : endings) {
        SCOPED_TRACE(name);
        // Made anew: fusefat hangs on a copy over a file that it has just cut short.
        fs::remove("fat/uo.cfg");
        WriteFile("fat/uo.cfg", "old");
        std::vector<std::string> ended = {"prlimit", "--core=0"};
        for (const std::string& part : KilledAtTheThirdWrite(name))
            ended.push_back(part);
        EXPECT_EQ(test::RunFileServices(ended, {"copy", "source", "fat/uo.cfg"}).status,
                  128 + number);
        test::Files left = Snapshot("fat");
        if (number == SIGKILL) {
            static const std::regex kTemporaryName(R"(\.quorvale\.[A-Za-z0-9]{6})");
            const std::size_t strays = std::erase_if(left, [&](const auto& entry) {
                return std::regex_match(entry.first, kTemporaryName) &&
                       !others.contains(entry.first);
            });
            EXPECT_EQ(strays, 1U) << "the killed copy left no temporary file";
        }
        EXPECT_EQ(left, old);

        EXPECT_EQ(test::RunFileServices({}, {"copy", "source", "fat/uo.cfg"}).status, 0);
        test::Files copied = others;
        copied["uo.cfg"] = ReadFile("source");
        EXPECT_EQ(Snapshot("fat"), copied);
    }
    ::close(running);
}

// Each signal whose default is to end the program, sent by strace at the copy's third write onto
// FAT, where no anonymous temporary file exists: the hidden temporary file goes before the signal
// ends the program, and the destination keeps its old contents. A signal that the program
// ignores stays ignored. (XFSZ, ignored while the bytes are written, comes in no write.)
TEST_F(TemporaryFilePosixTest, everySignalThatWouldEndTheProgramRemovesTheTemporaryFileFirst) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    test::FatDisk fat("fat", std::size_t{4} << 20);
    if (!fat.mounted())
        GTEST_SKIP() << fat.whyNot();
    WriteFile("source", test::Bytes(std::size_t{1} << 20, 3));
    WriteFile("fat/uo.cfg", "old");
    struct Case {
        const char* name;
        int number;
    };
    const Case signals[] = {
        {"TERM", SIGTERM},     {"HUP", SIGHUP},   {"INT", SIGINT},       {"QUIT", SIGQUIT},
        {"ABRT", SIGABRT},     {"USR1", SIGUSR1}, {"USR2", SIGUSR2},     {"ALRM", SIGALRM},
        {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},     {"PIPE", SIGPIPE},
        {"IO", SIGIO},         {"PWR", SIGPWR},   {"STKFLT", SIGSTKFLT}, {"TRAP", SIGTRAP},
        {"SYS", SIGSYS},       {"SEGV", SIGSEGV}, {"BUS", SIGBUS},       {"FPE", SIGFPE},
        {"ILL", SIGILL},       {"34", SIGRTMIN},  {"64", SIGRTMAX},
    };
    for (const Case& signal : signals) {
        // Without a core file, which the signals that dump one would write.
        std::vector<std::string> ended = {"prlimit", "--core=0"};
        for (const std::string& part :
             test::Injecting({"copy_file_range:error=EXDEV", "sendfile:error=EINVAL",
                              "write:signal=" + std::string(signal.name) + ":when=3"}))
            ended.push_back(part);
        for (const char* destination : {"fat/uo.cfg", "fat/macros.txt"}) {
            SCOPED_TRACE(std::string(signal.name) + " copying to " + destination);
            const int status = test::RunFileServices(ended, {"copy", "source", destination}).status;
#ifdef __SANITIZE_ADDRESS__
            // The address sanitizer's handler of a fault, which the handler passes the signal
            // on to, ends the program its own way.
            if (signal.number == SIGSEGV || signal.number == SIGBUS || signal.number == SIGFPE) {
                EXPECT_NE(status, 0);
            } else
#endif
            {
                EXPECT_EQ(status, 128 + signal.number);
            }
            EXPECT_EQ(Snapshot("fat"), (test::Files{{"uo.cfg", "old"}}));
        }
    }

    // HUP under nohup: ignored, it ends nothing, and the copy is made.
    std::vector<std::string> ignoring = {"env", "--ignore-signal=HUP"};
    for (const std::string& part : test::Injecting({"write:signal=HUP:when=3"}))
        ignoring.push_back(part);
    EXPECT_EQ(test::RunFileServices(ignoring, {"copy", "source", "fat/uo.cfg"}).status, 0);
    EXPECT_EQ(Snapshot("fat"), (test::Files{{"uo.cfg", ReadFile("source")}}));
}

// TERM at the instant that an anonymous temporary file gets its hidden name for the rename (sent
// by strace as that link returns): it waits for the rename, two system calls later, so that the
// file is new and no hidden name is left.
TEST_F(TemporaryFilePosixTest, termAsTheAnonymousFileGetsItsNameWaitsForItsRename) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", "new");
    WriteFile("uo.cfg", "old");

    EXPECT_EQ(test::RunFileServices(test::Injecting({"linkat:signal=TERM:when=1"}),
                                    {"copy", "source", "uo.cfg"})
                  .status,
              128 + SIGTERM);

    EXPECT_EQ(Snapshot(), (test::Files{{"source", "new"}, {"uo.cfg", "new"}}));
}

// TERM, as a logout or shutdown sends it, at random moments of Saves (four copies and the flush
// of their folder): on ext4, where the temporary files are anonymous until the instant of their
// rename, on FAT, where they have hidden names, and into a folder where the player's backups are
// written in place. Whenever it comes, each backup is the old one or the new one, and nothing of
// the copy's own is left beside them or in the player's folder. The moments are spread over the
// time that a whole Save takes, measured first; no outcome depends on them.
TEST_F(TemporaryFilePosixTest, termAtRandomMomentsOfSavesLeavesEachFileOldOrNewAndNoFileBehind) {
    test::LoopDisk ext4("ext4", std::size_t{64} << 20, {"mkfs.ext4", "-q", "-F"});
    if (!ext4.mounted())
        GTEST_SKIP() << ext4.whyNot();
    test::FatDisk fat("fat", std::size_t{8} << 20);
    if (!fat.mounted())
        GTEST_SKIP() << fat.whyNot();
    const std::vector<std::string> games = {"uo.cfg", "macros.txt", "skillgrp.mul", "desktop.uo1"};
    for (std::size_t file = 0; file < games.size(); ++file)
        WriteFile(games[file], test::Bytes(64 * test::kKiB, static_cast<unsigned>(file)));
    const std::vector<std::string> asPlayer = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
    struct Case {
        const char* backups;
        std::vector<std::string> prefix;
        int saves;
    };
    const Case cases[] = {
        {"ext4/Quorvale", {}, 300},
        {"fat/Quorvale", {}, 150},
        // Root's folder, whose backups anyone may write: the player's Save writes them in place.
        {"ext4/roots", asPlayer, 100},
    };
    std::mt19937 random(std::random_device{}());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backups);
        fs::create_directory(c.backups);
        std::error_code unkept; // FAT keeps no permission bits
        fs::permissions(c.backups, fs::perms(0755), unkept);
        std::vector<std::string> save;
        for (const std::string& game : games)
            save.insert(save.end(), {"copy", game, c.backups + std::string("/character1") + game});
        save.insert(save.end(), {"flush", c.backups});
        const auto makeOldBackups = [&] {
            for (std::size_t file = 0; file < games.size(); ++file) {
                const fs::path backup = c.backups + ("/character1" + games[file]);
                // Made anew: fusefat hangs on a Save over files that it has just cut short.
                fs::remove(backup);
                WriteFile(backup, "old backup of " + games[file]);
                fs::permissions(backup, fs::perms(0666), unkept);
            }
        };
        makeOldBackups();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(test::RunFileServices(c.prefix, save).status, 0);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        std::uniform_int_distribution<long> moment(0, whole.count() * 5 / 4);

        std::string faults;
        for (int run = 0; run < c.saves && faults.size() < 1000; ++run) {
            makeOldBackups();
            const std::chrono::microseconds after(moment(random));
            const int status = test::RunFileServicesEndedBy(SIGTERM, after, c.prefix, save);
            std::string wrong;
            for (const std::string& game : games) {
                const std::string backup = ReadFile(c.backups + ("/character1" + game));
                if (backup != ReadFile(game) && backup != "old backup of " + game)
                    wrong += " character1" + game + " is neither old nor new;";
            }
            for (const std::string& name : test::CopysOwnFiles(c.backups))
                wrong += " " + name + " is left;";
            if (!state.kept().empty())
                wrong += " a kept copy is left in the player's folder;";
            if (!wrong.empty())
                faults += "TERM after " + std::to_string(after.count()) + " us, status " +
                          std::to_string(status) + ":" + wrong + "\n";
        }
        EXPECT_EQ(faults, "");
    }
}

TEST_F(TemporaryFilePosixTest, destinationOfTheLongestNameAllowedIsCopied) {
    const long longest = ::pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    const std::string replaced(static_cast<std::size_t>(longest), 'r');
    const std::string fresh(static_cast<std::size_t>(longest), 'f');
    WriteFile("source", "new");
    WriteFile(replaced, "old");

    EXPECT_EQ(test::CopyFailure("source", replaced), 0);
    EXPECT_EQ(test::CopyFailure("source", fresh), 0);

    EXPECT_EQ(Snapshot(), (test::Files{{fresh, "new"}, {replaced, "new"}, {"source", "new"}}));
}

} // namespace
} // namespace quorvale
