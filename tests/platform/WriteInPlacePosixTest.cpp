// Writing a file in place on POSIX systems, where a rename cannot do what a plain overwrite
// does: another user's file, a folder that is not the player's, a file that is a mount point.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::Snapshot;
using test::WriteFile;

class WriteInPlacePosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// Game folders where the player may write a settings file, but a rename could not do what a plain
// overwrite does: the file is another user's, which a new file would take from her, or the folder
// is not the player's to change. The file is written in place: it keeps its owner, group, mode and
// ACL, and no other file is made.
TEST_F(WriteInPlacePosixTest, aFileThatARenameCannotReplaceAsAPlainOverwriteIsWrittenInPlace) {
    test::SystemUser her;
    if (!her.made())
        GTEST_SKIP() << her.whyNot();
    struct Case {
        const char* folder;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* acl;
    };
    const Case cases[] = {
        // Her file in a folder open to both, which the player may write by an ACL entry.
        {"shared", 0777, her.uid(), her.gid(), 0600, "u:nobody:rw"},
        {"sticky", 01777, her.uid(), her.gid(), 0666, nullptr},
        // Root's game folder, whose settings files anyone may write.
        {"roots", 0755, 0, 0, 0666, nullptr},
        // The player's own file in a folder that is not the player's.
        {"players-file-in-roots", 0755, test::kNobody, test::kNoGroup, 0644, nullptr},
    };
    WriteFile("source", "new");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path file = fs::path(c.folder) / "uo.cfg";
        fs::create_directory(c.folder);
        ASSERT_EQ(::chmod(c.folder, c.folderMode), 0);
        WriteFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.acl && RunProgram({"setfacl", "-m", c.acl, file.string()}).status != 0)
            GTEST_SKIP() << "this file system keeps no ACL, or setfacl is missing";
        const test::Ownership before = test::OwnershipOf(file);

        EXPECT_EQ(test::AsPlayer([&] { return test::CopyFailure("source", file.string()); }), 0);

        EXPECT_EQ(Snapshot(c.folder), (test::Files{{"uo.cfg", "new"}}));
        EXPECT_EQ(test::OwnershipOf(file), before);
    }
    // And she can still read and write her file.
    EXPECT_EQ(test::AsUser(her.uid(), her.gid(), {},
                           [] { return ::access("shared/uo.cfg", R_OK | W_OK) == 0 ? 0 : 1; }),
              0);
}

// A settings file that is a mount point of its own (a single file bound into a container, say):
// the rename over it is refused, though the file may be written, so it is written in place.
TEST_F(WriteInPlacePosixTest, aFileThatARenameIsRefusedForIsWrittenInPlace) {
    if (const std::string why = test::EnterPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", "new");
    WriteFile("elsewhere", "old");
    WriteFile("uo.cfg", "");
    // A bind mount takes no file system type; "none" is named all the same, as mount(8) does.
    ASSERT_EQ(::mount("elsewhere", "uo.cfg", "none", MS_BIND, nullptr), 0);

    const int failure = test::CopyFailure("source", "uo.cfg");
    const std::string boundContents = ReadFile("uo.cfg");
    ::umount2("uo.cfg", MNT_DETACH);

    EXPECT_EQ(failure, 0);
    EXPECT_EQ(boundContents, "new");
    EXPECT_EQ(Snapshot(), (test::Files{{"elsewhere", "new"}, {"source", "new"}, {"uo.cfg", ""}}));
}

TEST_F(WriteInPlacePosixTest, aWriteInPlaceReservesItsSpaceFirstButDoesNotNeedToReserve) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    test::SmallDisk disk("disk", 64 * test::kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string big = test::Bytes(256 * test::kKiB, 1);
    WriteFile("big", big);
    ASSERT_EQ(::chmod("disk", 0755), 0);
    WriteFile("disk/uo.cfg", "old");
    ASSERT_EQ(::chmod("disk/uo.cfg", 0666), 0);

    // The disk is full before a byte of the file is overwritten.
    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("big", "disk/uo.cfg"); }), kDiskFull);
    EXPECT_EQ(Snapshot("disk"), (test::Files{{"uo.cfg", "old"}}));

    // A file system that reserves nothing ahead (FUSE without fallocate, say) is written all the
    // same: its fallocate refused by strace on a real run.
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    fs::create_directory("roots");
    ASSERT_EQ(::chmod("roots", 0755), 0);
    WriteFile("roots/uo.cfg", "old");
    ASSERT_EQ(::chmod("roots/uo.cfg", 0666), 0);
    std::vector<std::string> asPlayer = test::Injecting({"fallocate:error=EOPNOTSUPP"});
    asPlayer.insert(asPlayer.end(),
                    {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});

    EXPECT_EQ(test::RunFileServices(asPlayer, {"copy", "big", "roots/uo.cfg"}).status, 0);
    EXPECT_EQ(Snapshot("roots"), (test::Files{{"uo.cfg", big}}));
}

} // namespace
} // namespace quorvale
