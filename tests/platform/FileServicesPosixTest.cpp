// How a copy and the making of a folder go together on POSIX systems, step by step: what can fail
// comes before the rename and the flush of the folder after it, a folder that cannot be opened for
// that flush, full and read-only media, FAT, and what a rename does to a hard link.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class FileServicesPosixTest : public testing::Test {
protected:
    test::TestFolder folder;
    test::StateHome state; // where a file written in place keeps its old contents
};

// A file is named as not copied only while it keeps its old contents, and a file replaced is
// never named so: what can fail comes before the rename. A flush of the folder that fails after
// it leaves the copy made.
TEST_F(FileServicesPosixTest,
       aFailureIsReportedOnlyBeforeTheRenameAndAFolderFlushAfterItIsNoFailure) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", "new");
    struct Case {
        const char* injection;
        std::vector<std::string> action;
        int number;
        test::Files after;
    };
    const Case cases[] = {
        // The file's own flush, before the rename: not copied, and the old file stays.
        {"fsync:error=EIO:when=1",
         {"copy", "source", "copy"},
         kDeviceIoError,
         {{"copy", "old"}, {"source", "new"}}},
        // The folder's flush, after it: the file is replaced, which is what is reported.
        {"fsync:error=EIO:when=2",
         {"copy", "source", "copy", "flush", "."},
         0,
         {{"copy", "new"}, {"source", "new"}}},
        // A folder made stays made whatever the flush of its parent meets.
        {"fsync:error=EIO:when=1",
         {"make", "Quorvale"},
         0,
         {{"Quorvale/", ""}, {"copy", "old"}, {"source", "new"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.injection) + " in " + c.action.front());
        WriteFile("copy", "old");
        fs::remove("Quorvale");
        EXPECT_EQ(test::RunFileServices(test::Injecting({c.injection}), c.action).status, c.number);
        EXPECT_EQ(Snapshot(), c.after);
    }
}

// The calls of a run of the file services that make a change durable, in order, as strace wrote
// them into `log`: "make NAME", "flush a file", "rename to NAME" and "flush folder PATH", with the
// folder's path relative to `top`.
std::vector<std::string> DurabilitySteps(const fs::path& log, const fs::path& top) {
    static const std::regex kMake(R"re(mkdir(?:at)?\((?:AT_FDCWD, )?"([^"]+)".*\) += 0)re");
    static const std::regex kFlush(R"re(fsync\(\d+<([^>]*)>(?:\(deleted\))?\) += 0)re");
    static const std::regex kRename(R"re(rename(?:at2?)?\(.*, "([^"]+)"(?:, \w+)?\) += 0)re");
    std::vector<std::string> steps;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, kMake)) {
            steps.push_back("make " + found[1].str());
        } else if (std::regex_search(line, found, kFlush)) {
            const fs::path flushed = found[1].str();
            steps.push_back(fs::is_directory(flushed)
                                ? "flush folder " + flushed.lexically_relative(top).string()
                                : "flush a file");
        } else if (std::regex_search(line, found, kRename)) {
            steps.push_back("rename to " + found[1].str());
        }
    }
    return steps;
}

// A copy survives a crash once its bytes are flushed, it is renamed over the destination and the
// folder's entries are flushed after the rename, in that order; a folder made, once its parent is
// flushed after it. A run of strace watches a real run.
TEST_F(FileServicesPosixTest, eachCopyIsFlushedThenRenamedAndItsFolderIsFlushedAfterTheRename) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("uo.cfg", "new");
    WriteFile("macros.txt", "new");
    const fs::path log = folder.path() / "calls";
    const std::vector<std::string> watched =
        test::Tracing("fsync,rename,renameat,renameat2,mkdir,mkdirat", log.string());

    ASSERT_EQ(test::RunFileServices(watched, {"make", "Quorvale", "copy", "uo.cfg",
                                              "Quorvale/character1uo.cfg", "copy", "macros.txt",
                                              "Quorvale/character1macros.txt", "flush", "Quorvale"})
                  .status,
              0);

    EXPECT_EQ(DurabilitySteps(log, fs::canonical(folder.path())),
              (std::vector<std::string>{
                  "make Quorvale", "flush folder .", "flush a file", "rename to character1uo.cfg",
                  "flush a file", "rename to character1macros.txt", "flush folder Quorvale"}));
}

// A destination that is a link to a file in another folder is replaced in that folder, so the
// rename is durable only once that folder is flushed. Driven as a Restore drives the services:
// the copy, then the flush of the folder that the transfer copies into, the game folder.
TEST_F(FileServicesPosixTest, aCopyThroughALinkIntoAnotherFolderIsFlushedWhereItWasRenamed) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    fs::create_directory("elsewhere");
    WriteFile("elsewhere/macros.txt", "old");
    fs::create_symlink("elsewhere/macros.txt", "macros.txt");
    WriteFile("character1macros.txt", "new");
    const fs::path log = folder.path() / "calls";
    const std::vector<std::string> watched =
        test::Tracing("fsync,rename,renameat,renameat2", log.string());

    ASSERT_EQ(
        test::RunFileServices(watched, {"copy", "character1macros.txt", "macros.txt", "flush", "."})
            .status,
        0);

    ASSERT_EQ(ReadFile("elsewhere/macros.txt"), "new");
    const std::vector<std::string> steps = DurabilitySteps(log, fs::canonical(folder.path()));
    const auto renamed = std::ranges::find(steps, "rename to macros.txt");
    ASSERT_NE(renamed, steps.end());
    const bool flushedAfter =
        std::find(renamed, steps.end(), "flush folder elsewhere") != steps.end();
    EXPECT_TRUE(flushedAfter) << "the steps: " << ::testing::PrintToString(steps);
}

TEST_F(FileServicesPosixTest,
       aFolderThatThisUserMayWriteButNotReadIsRefusedBeforeAnythingIsWritten) {
    WriteFile("source", "new");
    fs::create_directory("drop");
    WriteFile("drop/copy", "old");
    fs::permissions("drop/copy", fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::others_read | fs::perms::others_write);
    const auto before = Snapshot();
    // Mode 0333: names may be added and replaced, but the folder cannot be opened for its flush.
    constexpr fs::perms kWriteAndSearch = fs::perms::owner_write | fs::perms::owner_exec |
                                          fs::perms::group_write | fs::perms::group_exec |
                                          fs::perms::others_write | fs::perms::others_exec;
    fs::permissions("drop", kWriteAndSearch);

    const int replacing =
        test::AsUnprivilegedUser([] { return test::CopyFailure("source", "drop/copy"); });
    const int adding =
        test::AsUnprivilegedUser([] { return test::CopyFailure("source", "drop/fresh"); });
    const int making =
        test::AsUnprivilegedUser([] { return test::MakeFolderFailure("drop/folder"); });

    fs::permissions("drop", fs::perms::all);
    // Root's file, which this user may write, is written in place as a plain overwrite writes it:
    // that needs no flush of the folder.
    EXPECT_EQ(replacing, 0);
    EXPECT_EQ(adding, kPermissionDenied);
    EXPECT_EQ(making, kPermissionDenied);
    test::Files after = before;
    after["drop/copy"] = "new";
    EXPECT_EQ(Snapshot(), after);
}

// Too few file descriptors for a copy's files (ulimit -n): whatever the limit, the copy either
// replaces the file by a rename, as always on a folder of the player's own, or fails as the
// system says, with the file as it was. It never turns into a write in place, which a program
// killed then would leave part new, part old.
TEST_F(FileServicesPosixTest, tooFewFileDescriptorsFailTheCopyInsteadOfWritingInPlace) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need descriptors, which a limit this small leaves "
                    "them none of, so that they report faults that are not there";
#endif
    WriteFile("source", "new");
    bool refused = false;
    for (int limit = 3; limit <= 10; ++limit) {
        SCOPED_TRACE(testing::Message() << "ulimit -n " << limit);
        fs::remove("uo.cfg");
        WriteFile("uo.cfg", "old");
        struct stat before {};
        ASSERT_EQ(::stat("uo.cfg", &before), 0);

        const test::ProgramRun run = test::RunFileServices(
            {"prlimit", "--nofile=" + std::to_string(limit)}, {"copy", "source", "uo.cfg"});

        struct stat after {};
        ASSERT_EQ(::stat("uo.cfg", &after), 0);
        if (run.status == 0) {
            EXPECT_EQ(ReadFile("uo.cfg"), "new");
            EXPECT_NE(after.st_ino, before.st_ino) << "the file was written in place";
        } else if (run.status == kPathFileAccessError) {
            refused = true;
            EXPECT_EQ(run.output, "Path/File access error (Too many open files)\n");
            EXPECT_EQ(ReadFile("uo.cfg"), "old");
        } // else too few for the program to start at all
        EXPECT_EQ(Snapshot(), (test::Files{{"source", "new"}, {"uo.cfg", ReadFile("uo.cfg")}}));
    }
    EXPECT_TRUE(refused) << "no limit was too small for the copy's own files";
}

TEST_F(FileServicesPosixTest, fullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    test::SmallDisk disk("disk", 64 * test::kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("big", test::Bytes(256 * test::kKiB, 1));
    WriteFile("disk/copy", "old");

    EXPECT_EQ(test::CopyFailure("big", "disk/copy"), kDiskFull);
    EXPECT_EQ(Snapshot("disk"), (test::Files{{"copy", "old"}}));
}

TEST_F(FileServicesPosixTest, readOnlyMediumIsRefused) {
    test::SmallDisk disk("disk", 64 * test::kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new");
    WriteFile("disk/copy", "old");
    ASSERT_TRUE(disk.makeReadOnly());

    EXPECT_EQ(test::CopyFailure("source", "disk/copy"), kPermissionDenied);
    EXPECT_EQ(test::CopyFailure("source", "disk/fresh"), kPermissionDenied);
    EXPECT_EQ(test::MakeFolderFailure("disk/folder"), kPermissionDenied);
    EXPECT_EQ(Snapshot("disk"), (test::Files{{"copy", "old"}}));
}

// A Windows partition or a USB stick: FAT keeps no owner, permission bits or attributes.
TEST_F(FileServicesPosixTest, copiesAndMakesFoldersOnAFileSystemWithoutUnixPermissions) {
    test::FatDisk disk("fat", std::size_t{4} << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new");
    WriteFile("fat/uo.cfg", "old");

    EXPECT_EQ(test::CopyFailure("source", "fat/uo.cfg"), 0);     // replaced
    EXPECT_EQ(test::CopyFailure("source", "fat/macros.txt"), 0); // new
    EXPECT_EQ(test::MakeFolderFailure("fat/Quorvale"), 0);
    EXPECT_EQ(test::CopyFailure("fat/uo.cfg", "fat/Quorvale/character1uo.cfg"), 0);
    WriteFile("fat/uo.cfg", "changed");
    EXPECT_EQ(test::CopyFailure("fat/Quorvale/character1uo.cfg", "fat/uo.cfg"), 0);

    EXPECT_EQ(Snapshot("fat"), (test::Files{{"Quorvale/", ""},
                                            {"Quorvale/character1uo.cfg", "new"},
                                            {"macros.txt", "new"},
                                            {"uo.cfg", "new"}}));
}

// Kept as it is: the rename gives the destination a new file, which its other names do not share.
TEST_F(FileServicesPosixTest, aReplacedHardLinkIsSplitFromItsOtherNames) {
    WriteFile("source", "new");
    WriteFile("copy", "old");
    fs::create_hard_link("copy", "other-name");

    CopyFile("source", "copy");

    EXPECT_EQ(ReadFile("copy"), "new");
    EXPECT_EQ(ReadFile("other-name"), "old");
    EXPECT_EQ(fs::hard_link_count("copy"), 1U);
}

} // namespace
} // namespace quorvale
