// Writing a file in place on POSIX systems, where a rename cannot do what a plain overwrite
// does: another user's file, a folder that is not the player's, a file that is a mount point.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "platform/HandlePosix.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::Snapshot;
using test::WriteFile;

// Copies `source` to `destination` and gives 1 when it fails as `expected` takes it, 0 when it
// fails otherwise, 2 when it does not fail, saying what the failure names: for a copy run as
// another user, whose outcome comes back as an exit status alone. `afterTheCopy` runs before
// anything is said.
int CopyFailsAs(
    const std::string& source, const std::string& destination,
    const std::function<bool(const Failure&)>& expected,
    const std::function<void()>& afterTheCopy = [] {}) {
    try {
        CopyFile(source, destination);
        afterTheCopy();
    } catch (const Failure& failure) {
        afterTheCopy();
        std::cerr << "the failure names \"" << failure.file() << "\": " << failure.description()
                  << '\n';
        return expected(failure) ? 1 : 0;
    }
    return 2;
}

class WriteInPlacePosixTest : public testing::Test {
protected:
    test::TestFolder folder;
    test::StateHome state; // where a file written in place keeps its old contents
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

// A game folder that is mounted read-only, with a settings file bound over it writable (a
// single file given writable to a container, say): no file can be made in the folder, but the
// file may be written, and cp writes it. The Restore writes it in place, keeping its old contents
// in the player's own folder meanwhile, and leaves nothing there.
TEST_F(WriteInPlacePosixTest, aWritableFileInAReadOnlyFolderIsWrittenInPlaceAsCpWritesIt) {
    if (const std::string why = test::EnterPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", "new");
    WriteFile("elsewhere", "old");
    fs::create_directory("game");
    WriteFile("game/uo.cfg", "");
    ASSERT_EQ(::mount("game", "game", "none", MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount("elsewhere", "game/uo.cfg", "none", MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount("none", "game", "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);

    const std::string report =
        test::FailureDescriptionOf([] { CopyFile("source", "game/uo.cfg"); });
    const std::string boundContents = ReadFile("game/uo.cfg");
    ::umount2("game/uo.cfg", MNT_DETACH);
    ::umount2("game", MNT_DETACH);

    EXPECT_EQ(report, "") << "refused where cp writes the file";
    EXPECT_EQ(boundContents, "new");
    EXPECT_EQ(Snapshot("game"), (test::Files{{"uo.cfg", ""}}));
    EXPECT_EQ(state.kept(), test::Files());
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

// Root's game folder (0755) of settings files that anyone may write, on an ext4 disk with 3 MiB
// free, and a player's Restore of an 8 MiB backup over a 1 MiB file: the reservation for the new
// contents meets the full disk and the Restore is refused before a byte is overwritten. The file
// keeps its old contents, and the disk must keep its free space: what the refused reservation took
// past the file's end is not the file's, and would leave the game nothing to write its own files
// with.
TEST_F(WriteInPlacePosixTest, aReservationThatMeetsAFullDiskGivesBackWhatItTook) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    test::LoopDisk ext4("ext4", std::size_t{32} << 20, {"mkfs.ext4", "-q", "-F"});
    if (!ext4.mounted())
        GTEST_SKIP() << ext4.whyNot();
    const std::string old = test::Bytes(std::size_t{1} << 20, 2);
    WriteFile("backup", test::Bytes(std::size_t{8} << 20, 1));
    fs::create_directory("ext4/game");
    ASSERT_EQ(::chmod("ext4/game", 0755), 0);
    WriteFile("ext4/game/uo.cfg", old);
    ASSERT_EQ(::chmod("ext4/game/uo.cfg", 0666), 0);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs("ext4", &disk), 0);
    const std::size_t room = std::size_t{3} << 20;
    ASSERT_GT(disk.f_bavail * disk.f_frsize, room);
    WriteFile("ext4/filler", std::string(disk.f_bavail * disk.f_frsize - room, 'f'));
    ::sync();
    struct stat before {};
    ASSERT_EQ(::stat("ext4/game/uo.cfg", &before), 0);
    ASSERT_EQ(::statvfs("ext4", &disk), 0);
    const auto freeBefore = disk.f_bavail;

    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("backup", "ext4/game/uo.cfg"); }),
              kDiskFull);

    EXPECT_TRUE(ReadFile("ext4/game/uo.cfg") == old) << "the file lost its old contents";
    struct stat after {};
    ASSERT_EQ(::stat("ext4/game/uo.cfg", &after), 0);
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "the file holds blocks past its end";
    ASSERT_EQ(::statvfs("ext4", &disk), 0);
    EXPECT_EQ(disk.f_bavail, freeBefore) << "the refused Restore took the disk's free space";
    EXPECT_EQ(state.kept(), test::Files());
}

// Root's game folder (0755) of settings files that anyone may write, with room enough, and a
// player's Restore, which keeps the old contents in the player's own folder while it writes in
// place; that folder's disk is full. The Restore is refused before a byte is overwritten, but the
// failure must name the file at fault: the player's folder whose disk is full, not the game file,
// whose disk has room, where the player would look for the full disk in vain.
TEST_F(WriteInPlacePosixTest, aFullDiskUnderThePlayersOwnFolderIsNamedAsTheFileAtFault) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    test::SmallDisk stateDisk(state.path(), 64 * test::kKiB);
    if (!stateDisk.mounted())
        GTEST_SKIP() << stateDisk.whyNot();
    WriteFile(state.path() / "filler", test::Bytes(60 * test::kKiB, 3));
    WriteFile("backup", "new");
    fs::create_directory("roots");
    ASSERT_EQ(::chmod("roots", 0755), 0);
    const std::string old = test::Bytes(200 * test::kKiB, 2);
    WriteFile("roots/uo.cfg", old);
    ASSERT_EQ(::chmod("roots/uo.cfg", 0666), 0);
    const std::string stateFolder = (state.path() / "quorvale").string();

    EXPECT_EQ(test::AsPlayer([&] {
                  return CopyFailsAs("backup", "roots/uo.cfg", [&](const Failure& failure) {
                      return failure.number() == kDiskFull &&
                             failure.file().starts_with(stateFolder);
                  });
              }),
              1)
        << "the full disk is not named where it is";

    EXPECT_TRUE(ReadFile("roots/uo.cfg") == old) << "the file lost its old contents";
}

// The same Restore on an ext4 disk whose free space lies in single blocks between others, and
// whose free space is just what the new contents need beyond the blocks the file holds: the
// reservation, given one extent per free block, also needs blocks for its extent tree, meets the
// full disk and is refused. The refused Restore must leave the file as it was, its time of change
// too, which the player's file manager shows, and leave the disk its free space.
TEST_F(WriteInPlacePosixTest,
       aReservationRefusedOnAFragmentedDiskLeavesTheFileAndTheDiskAsTheyWere) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    test::LoopDisk ext4("ext4", std::size_t{32} << 20, {"mkfs.ext4", "-q", "-F", "-b", "4096"});
    if (!ext4.mounted())
        GTEST_SKIP() << ext4.whyNot();
    const std::string old = test::Bytes(std::size_t{1} << 20, 2);
    fs::create_directory("ext4/game");
    ASSERT_EQ(::chmod("ext4/game", 0755), 0);
    WriteFile("ext4/game/uo.cfg", old);
    ASSERT_EQ(::chmod("ext4/game/uo.cfg", 0666), 0);
    // The disk filled with files of one block, and every other one removed.
    fs::create_directory("ext4/fill");
    std::vector<fs::path> fillers;
    for (;;) {
        const fs::path filler = "ext4/fill/" + std::to_string(fillers.size());
        const FileDescriptor file(::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const std::string block(4096, 'f');
        if (!file.isOpen() ||
            ::write(file.get(), block.data(), block.size()) != static_cast<ssize_t>(block.size()) ||
            ::fsync(file.get()) != 0) {
            fs::remove(filler);
            break;
        }
        fillers.push_back(filler);
    }
    for (std::size_t k = 0; k < fillers.size(); k += 2)
        fs::remove(fillers[k]);
    ::sync();
    const timespec times[2] = {{1577880000, 0}, {1577880000, 0}}; // 1 January 2020
    ASSERT_EQ(::utimensat(AT_FDCWD, "ext4/game/uo.cfg", times, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat("ext4/game/uo.cfg", &before), 0);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs("ext4", &disk), 0);
    const auto freeBefore = disk.f_bavail;
    WriteFile("backup", test::Bytes(disk.f_bavail * disk.f_frsize +
                                        static_cast<std::size_t>(before.st_blocks) * 512,
                                    1));

    EXPECT_EQ(test::AsPlayer([] { return test::CopyFailure("backup", "ext4/game/uo.cfg"); }),
              kDiskFull);

    EXPECT_TRUE(ReadFile("ext4/game/uo.cfg") == old) << "the file lost its old contents";
    struct stat after {};
    ASSERT_EQ(::stat("ext4/game/uo.cfg", &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the untouched file shows a change";
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "the file holds blocks past its end";
    ASSERT_EQ(::statvfs("ext4", &disk), 0);
    EXPECT_EQ(disk.f_bavail, freeBefore) << "the refused Restore took the disk's free space";
    EXPECT_EQ(state.kept(), test::Files());
}

// The same Restore, where the game file's own disk cannot give back its old contents (a block
// that fails its checksum on btrfs, as a failing disk's would): the kept copy, made in the
// player's own folder since root's folder takes no file of the player's, cannot be filled. The
// failure must name the game file, whose disk failed, not the player's folder, which is sound.
TEST_F(WriteInPlacePosixTest, aGameFileThatCannotBeReadIsNotBlamedOnThePlayersOwnFolder) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    if (const std::string why = test::EnterPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    const std::string pattern = "a settings file's old contents ";
    std::string old;
    while (old.size() < 64 * test::kKiB)
        old += pattern;
    fs::create_directory("btrfs");
    const auto mount = [] {
        return RunProgram({"mount", "-o", "loop", "btrfs.img", "btrfs"}).status == 0;
    };
    if (RunProgram({"truncate", "-s", "160M", "btrfs.img"}).status != 0 ||
        RunProgram({"mkfs.btrfs", "-q", "-f", "btrfs.img"}).status != 0 || !mount())
        GTEST_SKIP() << "no btrfs image can be made and mounted here";
    fs::create_directory("btrfs/game");
    ASSERT_EQ(::chmod("btrfs/game", 0755), 0);
    WriteFile("btrfs/game/uo.cfg", old);
    ASSERT_EQ(::chmod("btrfs/game/uo.cfg", 0666), 0);
    ASSERT_EQ(::umount2("btrfs", 0), 0);
    // One byte of the file's data changed on the disk, under its checksum.
    const std::size_t at = ReadFile("btrfs.img").find(old.substr(0, 4096));
    ASSERT_NE(at, std::string::npos);
    const FileDescriptor image(::open("btrfs.img", O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(::pwrite(image.get(), "!", 1, static_cast<off_t>(at + 100)), 1);
    ASSERT_TRUE(mount());
    struct UnmountedAtTheEnd {
        UnmountedAtTheEnd() = default;
        UnmountedAtTheEnd(const UnmountedAtTheEnd&) = delete;
        UnmountedAtTheEnd& operator=(const UnmountedAtTheEnd&) = delete;
        ~UnmountedAtTheEnd() { ::umount2("btrfs", MNT_DETACH); }
    };
    const UnmountedAtTheEnd unmounted;
    WriteFile("backup", "new");

    EXPECT_EQ(test::AsPlayer([] {
                  return CopyFailsAs("backup", "btrfs/game/uo.cfg", [](const Failure& failure) {
                      return failure.number() == kDeviceIoError &&
                             failure.file() == "btrfs/game/uo.cfg";
                  });
              }),
              1)
        << "the failure to read the game file is not named by the game file";
    EXPECT_EQ(state.kept(), test::Files());
}

// The same Restore, where the player's home folder is read-only (a live system's, a kiosk's, a
// sandbox's) and holds no "~/.local/state" yet: the player's own folder cannot be made. The
// failure must say why in words the player can act on, the read-only medium, not that a folder
// is missing, which the player would make in vain.
TEST_F(WriteInPlacePosixTest, aReadOnlyHomeIsNamedAsReadOnlyNotAsMissing) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    if (const std::string why = test::EnterPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("backup", "new");
    fs::create_directory("roots");
    ASSERT_EQ(::chmod("roots", 0755), 0);
    WriteFile("roots/uo.cfg", "old");
    ASSERT_EQ(::chmod("roots/uo.cfg", 0666), 0);
    const fs::path home = fs::absolute("home");
    fs::create_directory(home);
    ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
    ASSERT_EQ(::mount(home.c_str(), home.c_str(), "none", MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount("none", home.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    const std::string named = (home / ".local" / "state" / "quorvale").string();

    const int result = test::AsPlayer([&] {
        test::WriteVariable("XDG_STATE_HOME", std::nullopt);
        test::WriteVariable("HOME", home.string());
        return CopyFailsAs("backup", "roots/uo.cfg", [&](const Failure& failure) {
            return failure.file() == named &&
                   failure.description() == "Permission denied (Read-only file system)";
        });
    });
    ::umount2(home.c_str(), MNT_DETACH);

    EXPECT_EQ(result, 1) << "the read-only home is told of as a missing folder";
    EXPECT_EQ(Snapshot("roots"), (test::Files{{"uo.cfg", "old"}}));
}

// The same Restore, where the player's own folder cannot take the kept copy at all: neither
// variable names it (a relative HOME names nothing), a file stands where it would be made, or it
// is root's, where the player may make no file. The Restore is refused before a byte is
// overwritten, and the failure names that folder, where the player can mend what is wrong.
TEST_F(WriteInPlacePosixTest, aPlayersOwnFolderThatCannotKeepTheOldContentsIsNamedAsAtFault) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    WriteFile("backup", "new");
    fs::create_directory("roots");
    ASSERT_EQ(::chmod("roots", 0755), 0);
    WriteFile("roots/uo.cfg", "old");
    ASSERT_EQ(::chmod("roots/uo.cfg", 0666), 0);
    const fs::path inTheWay = state.path() / "a-file";
    WriteFile(inTheWay, "");
    const fs::path roots = state.path() / "roots";
    fs::create_directories(roots / "quorvale");
    struct Case {
        std::optional<std::string> stateHome;
        std::optional<std::string> home;
        std::string named;
        std::string description;
    };
    const Case cases[] = {
        {std::nullopt, "home", "~/.local/state/quorvale",
         "Path/File access error (neither XDG_STATE_HOME nor HOME names a folder)"},
        {inTheWay.string(), std::nullopt, (inTheWay / "quorvale").string(),
         "Path/File access error (Not a directory)"},
        {roots.string(), std::nullopt, (roots / "quorvale").string(), "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(test::AsPlayer([&] {
                      test::WriteVariable("XDG_STATE_HOME", c.stateHome);
                      test::WriteVariable("HOME", c.home);
                      return CopyFailsAs("backup", "roots/uo.cfg", [&](const Failure& failure) {
                          return failure.file() == c.named &&
                                 failure.description() == c.description;
                      });
                  }),
                  1);
        EXPECT_EQ(Snapshot("roots"), (test::Files{{"uo.cfg", "old"}}));
    }
}

// A failed write in place says what became of the file it wrote: that it keeps its old contents,
// or that it is damaged and where its old contents are. The report of a transfer names the file
// that a failure names, and else the game file, which in a Save is not the file written: the
// failure must name the file written, or a Save's report tells the player that the game's own
// file, which nothing touched, is the one damaged, and where to find "its" old contents. Here the
// player writes a file on a share that gives no file another owner, so it is written in place,
// and the file-size limit (ulimit -f) stops the writing halfway.
TEST_F(WriteInPlacePosixTest, aFailedWriteInPlaceNamesTheFileWhoseContentsItTellsOf) {
    test::FuseDisk share("share", {"--chown", "refused"});
    if (!share.mounted())
        GTEST_SKIP() << share.whyNot();
    WriteFile("backup", test::Bytes(400 * test::kKiB, 1));

    EXPECT_EQ(test::AsPlayer([] {
                  // The soft limit alone, to be raised again before the failure is told: the
                  // standard error may be a file already past it, the log of a whole test run.
                  rlimit limit{};
                  ::getrlimit(RLIMIT_FSIZE, &limit);
                  const rlim_t before = limit.rlim_cur;
                  limit.rlim_cur = 100 * test::kKiB;
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return 3;
                  return CopyFailsAs(
                      "backup", "share/uo.cfg",
                      [](const Failure& failure) { return failure.file() == "share/uo.cfg"; },
                      [&] {
                          limit.rlim_cur = before;
                          ::setrlimit(RLIMIT_FSIZE, &limit);
                      });
              }),
              1)
        << "the failure does not name the file it says keeps its old contents";

    EXPECT_EQ(ReadFile("share/uo.cfg"), "old\n");
    EXPECT_EQ(test::CopysOwnFiles("share"), std::vector<std::string>());
}

// Root's folder holding a file that the player may write but not read (mode 0602): a rename
// cannot replace it, and its old contents cannot be kept while it would be written in place, so
// the copy is refused, as writing it would risk them, and the file stays as it was.
TEST_F(WriteInPlacePosixTest, aFileThatThePlayerMayWriteButNotReadIsRefusedRatherThanRisked) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    WriteFile("source", "new");
    fs::create_directory("roots");
    ASSERT_EQ(::chmod("roots", 0755), 0);
    WriteFile("roots/uo.cfg", "old");
    ASSERT_EQ(::chmod("roots/uo.cfg", 0602), 0);

    EXPECT_EQ(test::AsPlayer([] {
                  return test::FailureDescriptionOf([] { CopyFile("source", "roots/uo.cfg"); }) ==
                         "Permission denied";
              }),
              1);

    EXPECT_EQ(Snapshot("roots"), (test::Files{{"uo.cfg", "old"}}));
    EXPECT_EQ(state.kept(), test::Files());
}

// A settings file that a bind mount stands over, so that it is written in place, and what ends
// that writing in its middle (strace, at the kernel's copy of its second chunk of new bytes): an
// I/O error, after which the old contents are written back and the report says so; I/O errors
// that go on, so that they cannot be written back either, and the report says that the file is
// damaged and where its old contents are kept; TERM, which waits until the file is whole; and
// SIGKILL, which leaves a damaged file and, beside it, the kept copy of its old contents, as a
// crash or a power cut would.
TEST_F(WriteInPlacePosixTest, whatEndsAWriteInPlaceInItsMiddleLeavesTheOldContentsWhole) {
    if (const std::string why = test::EnterPrivateMounts(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    // Large enough for the kernel's copy to take several calls: one for the temporary copy's
    // chunks, then the kept copy's, then the file's own, whose second call the fault meets.
    const std::string fresh = test::Bytes(std::size_t{20} << 20, 1);
    const std::string old = test::Bytes(std::size_t{20} << 20, 2);
    WriteFile("source", fresh);
    WriteFile("elsewhere", old);
    WriteFile("uo.cfg", "");
    ASSERT_EQ(::mount("elsewhere", "uo.cfg", "none", MS_BIND, nullptr), 0);
    // Unmounted however the test ends, so that its folder can go.
    struct UnmountedAtTheEnd {
        UnmountedAtTheEnd() = default;
        UnmountedAtTheEnd(const UnmountedAtTheEnd&) = delete;
        UnmountedAtTheEnd& operator=(const UnmountedAtTheEnd&) = delete;
        ~UnmountedAtTheEnd() { ::umount2("uo.cfg", MNT_DETACH); }
    };
    const UnmountedAtTheEnd unmounted;
    const auto secondChunkOfTheFile = [](const std::string& fault) {
        return test::Injecting({"copy_file_range:" + fault});
    };
    struct Case {
        const char* what;
        std::string fault;
        int status;
        std::string report; // as a regular expression
        bool whole;         // the file old or new, and no kept copy left
    };
    const Case cases[] = {
        {"an I/O error", "error=EIO:when=10", kDeviceIoError,
         R"(Device I/O error \(Input/output error\); the file keeps its old contents\n)", true},
        {"I/O errors that go on", "error=EIO:when=10+", kDeviceIoError,
         R"(Device I/O error \(Input/output error\); the file is damaged; its old contents are )"
         R"(kept in "\.quorvale\.[A-Za-z0-9]{6}\.old"\n)",
         false},
        {"TERM", "signal=TERM:when=10", 128 + SIGTERM, "", true},
        {"SIGKILL", "signal=KILL:when=10", 128 + SIGKILL, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("elsewhere", old);
        const test::ProgramRun run =
            test::RunFileServices(secondChunkOfTheFile(c.fault), {"copy", "source", "uo.cfg"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(std::regex_match(run.output, std::regex(c.report))) << run.output;
        const std::string file = ReadFile("elsewhere");
        const std::vector<std::string> left = test::CopysOwnFiles(".");
        if (c.whole) {
            EXPECT_TRUE(file == (c.status == 128 + SIGTERM ? fresh : old)) << "the file is damaged";
            EXPECT_EQ(left, std::vector<std::string>());
            continue;
        }
        EXPECT_TRUE(file != old && file != fresh) << "the fault came after the file was written";
        ASSERT_EQ(left.size(), 1U);
        EXPECT_TRUE(ReadFile(left[0]) == old) << left[0] << " does not hold the old contents";
        if (!c.report.empty()) {
            EXPECT_NE(run.output.find(left[0]), std::string::npos) << run.output;
        }
        struct stat kept {};
        ASSERT_EQ(::stat(left[0].c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & 07777, 0600U) << "the kept copy is the player's alone";
        fs::remove(left[0]);
    }
}

// Root's game folder (0755) of settings files that anyone may write, on a copy-on-write file
// system (btrfs) nearly full, and a Restore by the player, who writes the file in place. btrfs
// writes every block anew, so fallocate over the file's blocks reserves nothing: with too little
// room for the new contents, the Restore is refused as a full disk before a byte is overwritten,
// and the file keeps its old contents (cp, which cuts the file first, would lose them if it
// failed). The old contents are kept meanwhile in the player's own folder, since root's takes no
// file of the player's; nothing is left there. With room enough, the file is written in place and
// stays root's.
TEST_F(WriteInPlacePosixTest, aCopyOnWriteDiskWithoutRoomForTheNewContentsRefusesBeforeWriting) {
    test::LoopDisk btrfs("btrfs", std::size_t{160} << 20, {"mkfs.btrfs", "-q", "-f"});
    if (!btrfs.mounted())
        GTEST_SKIP() << btrfs.whyNot();
    constexpr std::size_t kSize = std::size_t{32} << 20;
    const std::string fresh = test::Bytes(kSize, 1);
    const std::string old = test::Bytes(kSize, 2);
    WriteFile("backup", fresh);
    fs::create_directory("btrfs/game");
    ASSERT_EQ(::chmod("btrfs/game", 0755), 0);
    WriteFile("btrfs/game/uo.cfg", old);
    ASSERT_EQ(::chmod("btrfs/game/uo.cfg", 0666), 0);
    const test::Ownership roots = test::OwnershipOf("btrfs/game/uo.cfg");
    // Filled until a third of the file's size is free, as the disk counts it once it has
    // settled.
    ::sync();
    struct statvfs disk {};
    ASSERT_EQ(::statvfs("btrfs", &disk), 0);
    const std::size_t free = disk.f_bavail * disk.f_frsize;
    ASSERT_GT(free, kSize / 3);
    WriteFile("btrfs/filler", std::string(free - kSize / 3, 'f'));
    ::sync();
    const auto restore = [] {
        return test::AsPlayer([] {
            return test::FailureDescriptionOf([] { CopyFile("backup", "btrfs/game/uo.cfg"); }) ==
                           "Disk full (No space left on device)"
                       ? 1
                       : test::CopyFailure("backup", "btrfs/game/uo.cfg");
        });
    };

    EXPECT_EQ(restore(), 1) << "the Restore is not refused as a full disk";
    EXPECT_TRUE(ReadFile("btrfs/game/uo.cfg") == old) << "the file lost its old contents";
    EXPECT_EQ(test::CopysOwnFiles("btrfs/game"), std::vector<std::string>());
    EXPECT_EQ(state.kept(), test::Files());

    fs::remove("btrfs/filler");
    ::sync();
    EXPECT_EQ(restore(), 0);
    EXPECT_TRUE(ReadFile("btrfs/game/uo.cfg") == fresh) << "the file is not the backup";
    EXPECT_EQ(test::OwnershipOf("btrfs/game/uo.cfg"), roots);
    EXPECT_EQ(test::CopysOwnFiles("btrfs/game"), std::vector<std::string>());
    EXPECT_EQ(state.kept(), test::Files());
}

// A FUSE file system of 700 KiB, as a network share may be: no fallocate, no anonymous files, and
// no file may be given another owner. The player's Restore over root's settings file of 200 KiB
// cannot give the new file root's owner, so it writes the file in place; the temporary copy goes
// before it begins, the old contents are kept beside the file, and what is left cannot hold the
// new contents of 400 KiB, so the Restore is refused before a byte is overwritten and the file
// keeps its old contents. With a larger capacity the file is written, and stays root's.
TEST_F(WriteInPlacePosixTest, aShareWithoutReservationsOrOwnersRefusesAWriteInPlaceItCannotHold) {
    const std::string fresh = test::Bytes(400 * test::kKiB, 1);
    const std::string old = test::Bytes(200 * test::kKiB, 2);
    WriteFile("backup", fresh);
    struct Case {
        std::size_t capacity;
        std::string report;
        const std::string& after;
    };
    const Case cases[] = {{700 * test::kKiB, "Disk full (No space left on device)\n", old},
                          {2048 * test::kKiB, "", fresh}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a share of " << c.capacity / test::kKiB << " KiB");
        test::FuseDisk share("share",
                             {"--capacity", std::to_string(c.capacity), "--chown", "refused"});
        if (!share.mounted())
            GTEST_SKIP() << share.whyNot();
        WriteFile("share/uo.cfg", old);

        const test::ProgramRun run =
            test::RunFileServices({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                                  {"copy", "backup", "share/uo.cfg"});

        EXPECT_EQ(run.output, c.report);
        EXPECT_TRUE(ReadFile("share/uo.cfg") == c.after) << "the file is neither old nor new";
        EXPECT_EQ(test::OwnershipOf("share/uo.cfg").owner, 0U);
        EXPECT_EQ(test::CopysOwnFiles("share"), std::vector<std::string>());
    }
}

} // namespace
} // namespace quorvale
