// The file services on what only POSIX systems have: other users and their ACLs, sticky folders,
// the kernel's protection of links, FUSE, signals, anonymous temporary files.

#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/ProgramStandIns.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::ReadFile;
using test::RunProgram;
using test::Snapshot;
using test::WriteFile;
using Files = std::map<std::string, std::string>;

constexpr std::size_t kKiB = 1024;

// The platform's file services in a process of their own, run as `prefix` says, with the tool's
// arguments after it: "copy SOURCE DESTINATION".
ProgramRun RunTool(std::vector<std::string> prefix, const std::vector<std::string>& arguments) {
    prefix.emplace_back(QUORVALE_FILE_SERVICES_TOOL);
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    return RunProgram(prefix);
}

// The player in these tests: "nobody", a user who owns neither the folders nor, unless a case
// says so, the files.
int AsPlayer(const std::function<int()>& work) {
    return test::AsUser(test::kNobody, test::kNoGroup, {}, work);
}

// Who a file belongs to and who may use it, as `ls -n` and getfacl show it.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string acl;

    friend bool operator==(const Ownership&, const Ownership&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Ownership& o) {
        return out << "owner " << o.owner << ", group " << o.group << ", mode " << std::oct
                   << o.mode << std::dec << ", ACL " << o.acl;
    }
};

Ownership OwnershipOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_uid, info.st_gid, info.st_mode & 07777,
            RunProgram({"getfacl", "--omit-header", "--numeric", path.string()}).output};
}

// Sets a kernel setting under /proc/sys for the life of the object, and restores the value it
// found.
class ScopedKernelSetting {
public:
    ScopedKernelSetting(fs::path path, const std::string& value)
        : path_(std::move(path)) {
        std::ifstream(path_) >> saved_;
        set_ = !saved_.empty() && Write(value);
    }
    ScopedKernelSetting(const ScopedKernelSetting&) = delete;
    ScopedKernelSetting& operator=(const ScopedKernelSetting&) = delete;
    ~ScopedKernelSetting() {
        if (set_ && !Write(saved_))
            ADD_FAILURE() << path_ << " cannot be set back to " << saved_;
    }

    bool set() const { return set_; }

private:
    bool Write(const std::string& value) const {
        std::ofstream setting(path_);
        setting << value << '\n';
        return static_cast<bool>(setting.flush());
    }

    fs::path path_;
    std::string saved_;
    bool set_ = false;
};

// The FUSE file system of zero-write-fs.py, whose writes take nothing, mounted over `folder` in
// this process's mount namespace for the life of the object. Needs root and fusepy.
class ZeroWriteDisk {
public:
    explicit ZeroWriteDisk(const fs::path& folder)
        : folder_(fs::absolute(folder))
        , why_(test::IsRoot() ? test::EnterPrivateMounts()
                              : "mounting a FUSE file system needs root") {
        if (!why_.empty())
            return;
        fs::create_directories(folder_);
        program_ = ::fork();
        if (program_ == 0) {
            const int quiet = ::open("/dev/null", O_RDWR);
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execl("/usr/bin/python3", "python3", QUORVALE_ZERO_WRITE_FS, folder_.c_str(),
                    nullptr);
            ::_exit(127);
        }
        // It stands over the folder a moment after it starts, unless it cannot mount at all.
        constexpr int kLooks = 1000;
        for (int look = 0; look < kLooks; ++look) {
            if (IsFuse())
                return;
            if (::waitpid(program_, nullptr, WNOHANG) == program_) {
                program_ = -1;
                break;
            }
            ::usleep(10000);
        }
        why_ = "fusepy cannot mount a FUSE file system here (python3-fusepy, fuse3, /dev/fuse)";
    }
    ZeroWriteDisk(const ZeroWriteDisk&) = delete;
    ZeroWriteDisk& operator=(const ZeroWriteDisk&) = delete;
    ~ZeroWriteDisk() {
        if (IsFuse())
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (program_ > 0) {
            ::kill(program_, SIGTERM);
            ::waitpid(program_, nullptr, 0);
        }
    }

    bool mounted() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }

private:
    bool IsFuse() const {
        constexpr long kFuseMagic = 0x65735546;
        struct statfs info {};
        return ::statfs(folder_.c_str(), &info) == 0 && info.f_type == kFuseMagic;
    }

    fs::path folder_;
    std::string why_;
    pid_t program_ = -1;
};

class FileServicesPosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// Game folders where the player may write a settings file, but a rename could not do what a plain
// overwrite does: the file is another user's, which a new file would take from her, or the folder
// is not the player's to change. The file is written in place: it keeps its owner, group, mode and
// ACL, and no other file is made.
TEST_F(FileServicesPosixTest, aFileThatARenameCannotReplaceAsAPlainOverwriteIsWrittenInPlace) {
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
        const Ownership before = OwnershipOf(file);

        EXPECT_EQ(AsPlayer([&] { return test::CopyFailure("source", file.string()); }), 0);

        EXPECT_EQ(Snapshot(c.folder), (Files{{"uo.cfg", "new"}}));
        EXPECT_EQ(OwnershipOf(file), before);
    }
    // And she can still read and write her file.
    EXPECT_EQ(test::AsUser(her.uid(), her.gid(), {},
                           [] { return ::access("shared/uo.cfg", R_OK | W_OK) == 0 ? 0 : 1; }),
              0);
}

// A settings file that is a mount point of its own (a single file bound into a container, say):
// the rename over it is refused, though the file may be written, so it is written in place.
TEST_F(FileServicesPosixTest, aFileThatARenameIsRefusedForIsWrittenInPlace) {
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
    EXPECT_EQ(Snapshot(), (Files{{"elsewhere", "new"}, {"source", "new"}, {"uo.cfg", ""}}));
}

TEST_F(FileServicesPosixTest, aWriteInPlaceReservesItsSpaceFirstButDoesNotNeedToReserve) {
    if (!test::IsRoot())
        GTEST_SKIP() << "a file written in place is another user's, which needs root";
    test::SmallDisk disk("disk", 64 * kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string big = test::Bytes(256 * kKiB, 1);
    WriteFile("big", big);
    ASSERT_EQ(::chmod("disk", 0755), 0);
    WriteFile("disk/uo.cfg", "old");
    ASSERT_EQ(::chmod("disk/uo.cfg", 0666), 0);

    // The disk is full before a byte of the file is overwritten.
    EXPECT_EQ(AsPlayer([] { return test::CopyFailure("big", "disk/uo.cfg"); }), kDiskFull);
    EXPECT_EQ(Snapshot("disk"), (Files{{"uo.cfg", "old"}}));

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

    EXPECT_EQ(RunTool(asPlayer, {"copy", "big", "roots/uo.cfg"}).status, 0);
    EXPECT_EQ(Snapshot("roots"), (Files{{"uo.cfg", big}}));
}

// In a sticky world-writable game folder, links planted by another user lead to files of the
// player's outside it. With fs.protected_symlinks the kernel refuses to follow them for the player,
// as it refuses cp; the player's own link there is written through.
TEST_F(FileServicesPosixTest, aLinkPlantedByAnotherUserInAStickyFolderIsRefusedAsByTheKernel) {
    test::SystemUser stranger;
    if (!stranger.made())
        GTEST_SKIP() << stranger.whyNot();
    const ScopedKernelSetting protectedLinks("/proc/sys/fs/protected_symlinks", "1");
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
    Files after = Snapshot();
    after["private/macros.txt"] = "new";

    EXPECT_EQ(AsPlayer([] { return test::CopyFailure("source", "shared/desktop.uo3"); }),
              kPermissionDenied);
    EXPECT_EQ(AsPlayer([] { return test::CopyFailure("source", "shared/uo.cfg"); }),
              kPermissionDenied);
    EXPECT_EQ(AsPlayer([] { return test::CopyFailure("source", "shared/macros.txt"); }), 0);

    EXPECT_EQ(Snapshot(), after);
}

// A file system whose writes return 0 (a failing FUSE or network file system): the copy stops with
// a failure at once, as cp does, instead of trying for ever, and nothing is changed.
TEST_F(FileServicesPosixTest, aFileSystemWhoseWritesTakeNothingFailsTheCopyAsADeviceError) {
    ZeroWriteDisk disk("fuse");
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new\n");
    for (const char* destination : {"fuse/uo.cfg", "fuse/macros.txt"}) {
        SCOPED_TRACE(destination);
        // In a process of its own with a time limit, so that a copy that never ends fails the
        // test instead of holding it.
        const ProgramRun run = RunTool({"timeout", "60"}, {"copy", "source", destination});
        EXPECT_EQ(run.status, kDeviceIoError);
        EXPECT_EQ(run.output, "Device I/O error (Input/output error)\n");
    }
    EXPECT_EQ(Snapshot("fuse"), (Files{{"uo.cfg", "old\n"}}));
}

// Writes that make no progress, and calls that are interrupted or told to try again every time,
// by strace on a real run: each is tried a few times, then the copy is a failure. (The writes go
// well again after the first 64, so that the tool can print its failure; the FUSE case above shows
// the wording.)
TEST_F(FileServicesPosixTest, aCopyThatNeverMovesOnIsADeviceErrorInsteadOfAnEndlessLoop) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", test::Bytes(256 * kKiB, 4));
    WriteFile("uo.cfg", "old");
    std::vector<std::vector<std::string>> stalls = {{"copy_file_range:error=EINTR"}};
#ifndef __SANITIZE_ADDRESS__
    // The sanitizers probe memory with writes of their own, which would take these injections.
    stalls.push_back(
        {"copy_file_range:error=EXDEV", "sendfile:retval=0", "write:retval=0:when=1..64"});
    stalls.push_back(
        {"copy_file_range:error=EXDEV", "sendfile:error=EINVAL", "write:error=EAGAIN:when=1..64"});
#endif
    for (const std::vector<std::string>& stall : stalls) {
        SCOPED_TRACE(stall.back());
        std::vector<std::string> limited = {"timeout", "60"};
        for (const std::string& part : test::Injecting(stall))
            limited.push_back(part);
        EXPECT_EQ(RunTool(limited, {"copy", "source", "uo.cfg"}).status, kDeviceIoError);
    }
    EXPECT_EQ(ReadFile("uo.cfg"), "old");
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

// The program ended by a signal in the middle of a copy (the signal comes by strace at the copy's
// third write): nothing is left beside the destination, which keeps its old contents. Where the
// file system offers anonymous files even SIGKILL leaves nothing; on FAT, which offers none, the
// hidden temporary file goes before TERM, HUP or INT end the program.
TEST_F(FileServicesPosixTest, aCopyEndedByASignalLeavesNoFileBehind) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", test::Bytes(std::size_t{1} << 20, 3));
    const auto endedAtTheThirdWrite = [](const std::string& signal) {
        return test::Injecting({"copy_file_range:error=EXDEV", "sendfile:error=EINVAL",
                                "write:signal=" + signal + ":when=3"});
    };
    const int anonymous = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (anonymous >= 0) {
        ::close(anonymous);
        WriteFile("uo.cfg", "old");
        const auto before = Snapshot();
        for (const char* destination : {"uo.cfg", "macros.txt"}) {
            SCOPED_TRACE(destination);
            EXPECT_EQ(RunTool(endedAtTheThirdWrite("KILL"), {"copy", "source", destination}).status,
                      128 + SIGKILL);
        }
        EXPECT_EQ(Snapshot(), before);
    } else {
        ADD_FAILURE() << "the test folder's file system offers no anonymous file (O_TMPFILE)";
    }

    test::FatDisk fat("fat", std::size_t{4} << 20);
    if (!fat.mounted())
        GTEST_SKIP() << fat.whyNot();
    WriteFile("fat/uo.cfg", "old");
    const std::pair<const char*, int> signals[] = {
        {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};
    for (const auto& [name, number] : signals) {
        for (const char* destination : {"fat/uo.cfg", "fat/macros.txt"}) {
            SCOPED_TRACE(std::string(name) + " copying to " + destination);
            EXPECT_EQ(RunTool(endedAtTheThirdWrite(name), {"copy", "source", destination}).status,
                      128 + number);
            EXPECT_EQ(Snapshot("fat"), (Files{{"uo.cfg", "old"}}));
        }
    }
}

// A backup folder whose default ACL opens new files to another user, under a creation mask that
// would close them (umask 077): a new backup is opened to that user as cp opens it. A file it
// replaces keeps having no ACL of its own.
TEST_F(FileServicesPosixTest, aNewFileTakesTheFoldersDefaultAclAsCpGivesItUnderAnyCreationMask) {
    fs::create_directory("Quorvale");
    if (RunProgram({"setfacl", "-d", "-m", "u:nobody:rw", "Quorvale"}).status != 0)
        GTEST_SKIP() << "this file system keeps no ACL, or setfacl is missing";
    WriteFile("source", "new");
    WriteFile("Quorvale/kept", "old");
    ASSERT_EQ(RunProgram({"setfacl", "-b", "Quorvale/kept"}).status, 0);
    const Ownership keptBefore = OwnershipOf("Quorvale/kept");
    const test::ScopedCreationMask strict(077);

    for (const mode_t mode : {mode_t{0664}, mode_t{0644}}) {
        SCOPED_TRACE(testing::Message() << "source of mode " << std::oct << mode);
        ASSERT_EQ(::chmod("source", mode), 0);
        fs::remove("Quorvale/by-copy");
        fs::remove("Quorvale/by-cp");
        CopyFile("source", "Quorvale/by-copy");
        ASSERT_EQ(RunProgram({"cp", "source", "Quorvale/by-cp"}).status, 0);
        EXPECT_EQ(OwnershipOf("Quorvale/by-copy"), OwnershipOf("Quorvale/by-cp"));
    }
    // The other user may now read and write the last new backup.
    if (test::IsRoot()) {
        ASSERT_EQ(::chmod("source", 0664), 0);
        fs::remove("Quorvale/by-copy");
        CopyFile("source", "Quorvale/by-copy");
        EXPECT_EQ(AsPlayer([] { return ::access("Quorvale/by-copy", R_OK | W_OK) == 0 ? 0 : 1; }),
                  0);
    }

    CopyFile("source", "Quorvale/kept");
    EXPECT_EQ(ReadFile("Quorvale/kept"), "new");
    EXPECT_EQ(OwnershipOf("Quorvale/kept"), keptBefore);
}

// A game file of mode 0444 gives a backup that its owner may write, so the next Save replaces it.
TEST_F(FileServicesPosixTest, aReadOnlyGameFileMakesABackupThatTheNextSaveReplaces) {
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

// A game file or a backup that is a link into a folder that is gone (an unplugged USB stick): the
// copy fails and says why, and asks nothing about the backup folder, which is there.
TEST_F(FileServicesPosixTest, aFileLinkedIntoAMissingFolderIsAFailedCopyThatSaysWhy) {
    fs::create_directory("Quorvale");
    WriteFile("uo.cfg", "game");
    WriteFile("Quorvale/character1uo.cfg", "backup");
    fs::create_symlink("usb-stick/macros.txt", "macros.txt");
    fs::create_symlink("../usb-stick/character1macros.txt", "Quorvale/character1macros.txt");
    const auto before = Snapshot();
    const std::pair<const char*, const char*> copies[] = {
        {"macros.txt", "Quorvale/character2macros.txt"}, // a Save from the linked game file
        {"uo.cfg", "Quorvale/character1macros.txt"},     // a Save into the linked backup
        {"Quorvale/character1macros.txt", "uo.cfg"},     // a Restore from the linked backup
        {"Quorvale/character1uo.cfg", "macros.txt"},     // a Restore into the linked game file
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(std::string(copy.first) + " to " + copy.second);
        EXPECT_EQ(test::FailureDescriptionOf([&] { CopyFile(copy.first, copy.second); }),
                  "Path/File access error (No such file or directory)");
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace quorvale
