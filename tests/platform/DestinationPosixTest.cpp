// The destination as a plain overwrite meets it on POSIX systems: through its links, with the
// kernel's protection of links in shared folders, and refused where the file or its folder takes
// no change (immutable, append-only).
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class DestinationPosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(DestinationPosixTest, writesThroughALinkedDestinationAndKeepsTheLink) {
    fs::create_directory("elsewhere");
    WriteFile("elsewhere/target", "old");
    fs::create_symlink("elsewhere/target", "link");
    fs::create_symlink("missing-target", "dangling");
    WriteFile("source", "new");

    CopyFile("source", "link");
    CopyFile("source", "dangling");

    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(ReadFile("elsewhere/target"), "new");
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_EQ(ReadFile("missing-target"), "new");
}

TEST_F(DestinationPosixTest, immutableDestinationIsRefused) {
    if (!test::IsRoot())
        GTEST_SKIP() << "making a file immutable needs root";
    WriteFile("source", "new");
    WriteFile("fixed", "old");
    if (!test::AddFlag("fixed", FS_IMMUTABLE_FL))
        GTEST_SKIP() << "this file system has no immutable flag";

    EXPECT_EQ(test::CopyFailure("source", "fixed"), kPermissionDenied);
    EXPECT_EQ(ReadFile("fixed"), "old");
    EXPECT_EQ(Snapshot().size(), 2U);
}

TEST_F(DestinationPosixTest, appendOnlyFolderIsRefusedBeforeAnythingIsWritten) {
    if (!test::IsRoot())
        GTEST_SKIP() << "making a folder append-only needs root";
    WriteFile("source", "new");
    fs::create_directory("kept");
    WriteFile("kept/copy", "old");
    if (!test::AddFlag("kept", FS_APPEND_FL))
        GTEST_SKIP() << "this file system has no append-only flag";
    const auto before = Snapshot();

    EXPECT_EQ(test::CopyFailure("source", "kept/copy"), kPermissionDenied);
    EXPECT_EQ(test::CopyFailure("source", "kept/fresh"), kPermissionDenied);
    EXPECT_EQ(Snapshot(), before);
}

// In a sticky world-writable game folder, links planted by another user lead to files of the
// player's outside it. With fs.protected_symlinks the kernel refuses to follow them for the player,
// as it refuses cp; the player's own link there is written through.
TEST_F(DestinationPosixTest, aLinkPlantedByAnotherUserInAStickyFolderIsRefusedAsByTheKernel) {
    test::SystemUser stranger;
    if (!stranger.made())
        GTEST_SKIP() << stranger.whyNot();
    const test::ScopedKernelSetting protectedLinks("/proc/sys/fs/protected_symlinks", "1");
    if (!protectedLinks.set())
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    WriteFile("source", "new");
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    fs::create_directory("private");
    WriteFile("private/notes", "mine");
    WriteFile("private/macros.txt", "mine");
    for (const char* path : {"private", "private/notes", "private/macros.txt"})
        ASSERT_EQ(::chown(path, test::kNobody, test::kNoGroup), 0);
    const fs::path privateFolder = fs::absolute("private");
    struct Link {
        const char* name;
        const char* target;
        uid_t owner;
    };
    const Link links[] = {{"shared/desktop.uo3", "notes", stranger.uid()},
                          {"shared/uo.cfg", "uo.cfg", stranger.uid()}, // to no file yet
                          {"shared/macros.txt", "macros.txt", test::kNobody}};
    for (const Link& link : links) {
        fs::create_symlink(privateFolder / link.target, link.name);
        ASSERT_EQ(::lchown(link.name, link.owner, link.owner), 0);
    }
    test::Files after = Snapshot();
    after["private/macros.txt"] = "new";

    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("source", "shared/desktop.uo3"); }),
              kPermissionDenied);
    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("source", "shared/uo.cfg"); }),
              kPermissionDenied);
    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("source", "shared/macros.txt"); }), 0);

    EXPECT_EQ(Snapshot(), after);
}

} // namespace
} // namespace quorvale
