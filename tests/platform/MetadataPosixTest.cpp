// What a replaced file keeps and a new file is given on POSIX systems: owner and group,
// permission bits, ACLs and extended attributes, as far as the user may give them.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "platform/HandlePosix.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::Snapshot;
using test::WriteFile;

class MetadataPosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// A game folder shared by two users: the file of one, which the other may write through the
// group and an ACL entry, is replaced by a copy.
TEST_F(MetadataPosixTest, replacedFileKeepsItsOwnerGroupAclAndAttributesAsFarAsTheUserMayGiveThem) {
    test::SystemUser owner;
    if (!owner.made())
        GTEST_SKIP() << owner.whyNot();
    WriteFile("source", "new");
    for (const char* file : {"by-root", "by-another-user"}) {
        WriteFile(file, "old");
        ASSERT_EQ(::chown(file, owner.uid(), owner.gid()), 0);
        ASSERT_EQ(::chmod(file, 0664), 0);
        if (RunProgram({"setfacl", "-m", "u:nobody:rw", file}).status != 0)
            GTEST_SKIP() << "this file system keeps no ACL, or setfacl is missing";
        if (::setxattr(file, "user.origin", "hers", 4, 0) != 0)
            GTEST_SKIP() << "this file system keeps no extended attributes of users";
    }
    const test::Ownership hers = test::OwnershipOf("by-root");

    EXPECT_EQ(test::CopyFailure("source", "by-root"), 0);
    const int byAnother = test::AsUser(test::kNobody, test::kNoGroup, {owner.gid()}, [] {
        return test::CopyFailure("source", "by-another-user");
    });

    EXPECT_EQ(ReadFile("by-root"), "new");
    EXPECT_EQ(test::OwnershipOf("by-root"), hers);
    // Another user cannot give a new file her owner, so hers is written in place and stays hers.
    EXPECT_EQ(byAnother, 0);
    EXPECT_EQ(ReadFile("by-another-user"), "new");
    EXPECT_EQ(test::OwnershipOf("by-another-user"), hers);
    // And she can still write her file.
    EXPECT_EQ(test::AsUser(owner.uid(), owner.gid(), {},
                           [] { return ::access("by-another-user", W_OK) == 0 ? 0 : 1; }),
              0);
}

// Inside a user namespace, as a Flatpak- or bubblewrap-style sandbox runs the program, another
// user's file belongs to an owner that the namespace does not map, which no new file can be given
// (fchown fails with EINVAL): a Restore writes her file in place, and it stays hers, instead of
// becoming a file of the player's that she can no longer read.
TEST_F(MetadataPosixTest, aRestoreInsideAUserNamespaceLeavesAnotherUsersFileHers) {
    test::SystemUser her;
    if (!her.made())
        GTEST_SKIP() << her.whyNot();
    if (RunProgram({"unshare", "-U", "-r", "true"}).status != 0)
        GTEST_SKIP() << "this system makes no user namespace (unshare -U -r)";
    WriteFile("backup", "new");
    WriteFile("uo.cfg", "old");
    ASSERT_EQ(::chown("uo.cfg", her.uid(), her.gid()), 0);
    ASSERT_EQ(::chmod("uo.cfg", 0666), 0);
    const test::Ownership hers = test::OwnershipOf("uo.cfg");

    EXPECT_EQ(test::RunFileServices({"unshare", "-U", "-r"}, {"copy", "backup", "uo.cfg"}).status,
              0);

    EXPECT_EQ(Snapshot(), (test::Files{{"backup", "new"}, {"uo.cfg", "new"}}));
    EXPECT_EQ(test::OwnershipOf("uo.cfg"), hers);
    EXPECT_EQ(test::AsUser(her.uid(), her.gid(), {},
                           [] { return ::access("uo.cfg", R_OK | W_OK) == 0 ? 0 : 1; }),
              0);
}

// A user namespace that maps its root to this user and a range of subordinate ids after it
// (0 0 1, 1 100000 65535), as rootless containers and toolbox-style sandboxes map theirs: another
// user's file there belongs to an owner the namespace does not map, which the system shows as the
// overflow id 65534, and which the namespace does map, to another user of the system. A Restore
// run as the namespace's root must leave her file hers, as a plain overwrite does, rather than
// give it to whoever 65534 stands for there.
TEST_F(MetadataPosixTest, aRestoreInANamespaceThatMapsTheOverflowIdLeavesAnotherUsersFileHers) {
    test::SystemUser her;
    if (!her.made())
        GTEST_SKIP() << her.whyNot();
    WriteFile("backup", "new");
    WriteFile("uo.cfg", "old");
    ASSERT_EQ(::chown("uo.cfg", her.uid(), her.gid()), 0);
    ASSERT_EQ(::chmod("uo.cfg", 0666), 0);
    const test::Ownership hers = test::OwnershipOf("uo.cfg");
    int ready[2];
    int mapped[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(mapped), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        const bool entered = ::unshare(CLONE_NEWUSER) == 0;
        if (::write(ready[1], &go, 1) != 1 || !entered || ::read(mapped[0], &go, 1) != 1)
            ::_exit(100);
        ::_exit(test::CopyFailure("backup", "uo.cfg"));
    }
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    const std::string map = "0 0 1\n1 100000 65535\n";
    const std::string proc = "/proc/" + std::to_string(child);
    // Each map is written whole in one call, as the kernel takes it.
    const auto writeMap = [&](const std::string& path) {
        const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        return file.isOpen() &&
               ::write(file.get(), map.data(), map.size()) == static_cast<ssize_t>(map.size());
    };
    const bool made = writeMap(proc + "/uid_map") && writeMap(proc + "/gid_map");
    ASSERT_EQ(::write(mapped[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (!made || WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "this system makes no user namespace with subordinate ids";

    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Snapshot(), (test::Files{{"backup", "new"}, {"uo.cfg", "new"}}));
    EXPECT_EQ(test::OwnershipOf("uo.cfg"), hers) << "her file was given to another user";
}

// The inode flags (chattr) of the file `path`, or -1.
int InodeFlagsOf(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0; // the request is declared with a long, though the kernel writes an int
    return file.isOpen() && ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) == 0 ? flags : -1;
}

// A settings file that its owner marked as not to be dumped and not to have its access times
// written (chattr +d +A): a plain overwrite writes the same file, which keeps its flags; a Restore
// must keep them too.
TEST_F(MetadataPosixTest, aReplacedFileKeepsItsInodeFlagsAsAPlainOverwriteDoes) {
    WriteFile("backup", "new");
    WriteFile("uo.cfg", "old");
    if (!test::AddFlag("uo.cfg", FS_NODUMP_FL | FS_NOATIME_FL))
        GTEST_SKIP() << "this file system keeps no inode flags, or they need root";
    const int before = InodeFlagsOf("uo.cfg");

    CopyFile("backup", "uo.cfg");

    EXPECT_EQ(ReadFile("uo.cfg"), "new");
    EXPECT_EQ(InodeFlagsOf("uo.cfg"), before) << "the file lost its flags";
}

// On btrfs the owner may also turn off copy on write (chattr +C, which takes only on an empty
// file) or turn on compression (+c) for a file: a Restore keeps each, as a plain overwrite does.
TEST_F(MetadataPosixTest, aReplacedFileOnBtrfsKeepsItsCopyOnWriteAndCompressionFlags) {
    test::LoopDisk btrfs("btrfs", std::size_t{160} << 20, {"mkfs.btrfs", "-q", "-f"});
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.whyNot();
    WriteFile("backup", "new");
    for (const int flag : {FS_NOCOW_FL, FS_COMPR_FL}) {
        SCOPED_TRACE(flag);
        const std::string file = "btrfs/uo.cfg." + std::to_string(flag);
        WriteFile(file, "");
        ASSERT_TRUE(test::AddFlag(file, flag));
        WriteFile(file, "old");
        const int before = InodeFlagsOf(file);

        CopyFile("backup", file);

        EXPECT_EQ(ReadFile(file), "new");
        EXPECT_EQ(InodeFlagsOf(file), before) << "the file lost its flags";
    }
}

TEST_F(MetadataPosixTest, newFileTakesTheSourcesPermissionBitsLessTheCreationMask) {
    struct Case {
        mode_t mask;
        mode_t source;
        mode_t fresh;
    };
    const Case cases[] = {{022, 0666, 0644}, {077, 0666, 0600}, {027, 0754, 0750}, {0, 0640, 0640}};
    WriteFile("source", "new");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask);
        ASSERT_EQ(::chmod("source", c.source), 0);
        fs::remove("fresh");
        {
            const test::ScopedCreationMask mask(c.mask);
            CopyFile("source", "fresh");
        }
        struct stat info {};
        ASSERT_EQ(::stat("fresh", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.fresh);
    }
}

// A backup folder whose default ACL opens new files to another user, under a creation mask that
// would close them (umask 077): a new backup is opened to that user as cp opens it. A file it
// replaces keeps having no ACL of its own.
TEST_F(MetadataPosixTest, aNewFileTakesTheFoldersDefaultAclAsCpGivesItUnderAnyCreationMask) {
    fs::create_directory("Quorvale");
    if (RunProgram({"setfacl", "-d", "-m", "u:nobody:rw", "Quorvale"}).status != 0)
        GTEST_SKIP() << "this file system keeps no ACL, or setfacl is missing";
    WriteFile("source", "new");
    WriteFile("Quorvale/kept", "old");
    ASSERT_EQ(RunProgram({"setfacl", "-b", "Quorvale/kept"}).status, 0);
    const test::Ownership keptBefore = test::OwnershipOf("Quorvale/kept");
    const test::ScopedCreationMask strict(077);

    for (const mode_t mode : {mode_t{0664}, mode_t{0644}}) {
        SCOPED_TRACE(testing::Message() << "source of mode " << std::oct << mode);
        ASSERT_EQ(::chmod("source", mode), 0);
        fs::remove("Quorvale/by-copy");
        fs::remove("Quorvale/by-cp");
        CopyFile("source", "Quorvale/by-copy");
        ASSERT_EQ(RunProgram({"cp", "source", "Quorvale/by-cp"}).status, 0);
        EXPECT_EQ(test::OwnershipOf("Quorvale/by-copy"), test::OwnershipOf("Quorvale/by-cp"));
    }
    // The other user may now read and write the last new backup.
    if (test::IsRoot()) {
        ASSERT_EQ(::chmod("source", 0664), 0);
        fs::remove("Quorvale/by-copy");
        CopyFile("source", "Quorvale/by-copy");
        EXPECT_EQ(
            test::AsPlayer([] { return ::access("Quorvale/by-copy", R_OK | W_OK) == 0 ? 0 : 1; }),
            0);
    }

    CopyFile("source", "Quorvale/kept");
    EXPECT_EQ(ReadFile("Quorvale/kept"), "new");
    EXPECT_EQ(test::OwnershipOf("Quorvale/kept"), keptBefore);
}

// A game file of mode 0444 gives a backup that its owner may write, so the next Save replaces it.
TEST_F(MetadataPosixTest, aReadOnlyGameFileMakesABackupThatTheNextSaveReplaces) {
    fs::create_directory("Quorvale");
    ASSERT_EQ(::chmod("Quorvale", 0777), 0);
    const auto save = [] { return test::CopyFailure("uo.cfg", "Quorvale/character1uo.cfg"); };
    for (const char* contents : {"first", "second"}) {
        SCOPED_TRACE(contents);
        fs::remove("uo.cfg");
        WriteFile("uo.cfg", contents);
        ASSERT_EQ(::chmod("uo.cfg", 0444), 0);
        EXPECT_EQ(test::AsUnprivilegedUser(save), 0);
        EXPECT_EQ(ReadFile("Quorvale/character1uo.cfg"), contents);
    }
    struct stat backup {};
    ASSERT_EQ(::stat("Quorvale/character1uo.cfg", &backup), 0);
    EXPECT_NE(backup.st_mode & S_IWUSR, 0U);
}

} // namespace
} // namespace quorvale
