// The contract of the file services, which both systems keep: each case runs in the Linux and in
// the Windows build, with sections for what each system does its own way and the cases that only
// one system can set up.
#include "platform/FileServices.h"

#include "platform/Failure.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

#ifdef _WIN32
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile
#else
#include "tests/support/ProgramStandIns.h"
#include "tests/support/SystemCallFaults.h"

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <ostream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;
using Files = std::map<std::string, std::string>;

int MakeFolderFailure(const std::string& path) {
    return test::FailureOf([&] { MakeFolder(path); });
}

// A relative path written with "/" as the system writes it, with its own separator.
std::string Native(const std::string& path) {
    return fs::path(path).make_preferred().string();
}

#ifdef _WIN32
DWORD Attributes(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

void SetAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}
#else
using test::ProgramRun;
using test::RunProgram;

constexpr std::size_t kKiB = 1024;

fs::perms Permissions(const fs::path& path) {
    return fs::status(path).permissions();
}

// The bytes of a file as reads give them to its end, whatever size it reports.
std::string ReadToItsEnd(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Sets an inode flag such as FS_IMMUTABLE_FL (root only); false where the file system has none.
bool AddFlag(const fs::path& path, int flag) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0)
        return false;
    // The requests are declared with a long, though the kernel reads and writes an int.
    int flags = 0;
    bool added = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= flag;
    added = added && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(file);
    return added;
}

// The platform's file services in a process of their own, run as `prefix` says (under strace or
// prlimit) with the tool's arguments after it: "copy SOURCE DESTINATION" or "make FOLDER".
ProgramRun RunTool(std::vector<std::string> prefix, const std::vector<std::string>& arguments) {
    prefix.emplace_back(QUORVALE_FILE_SERVICES_TOOL);
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    return RunProgram(prefix);
}

#endif

class FileServicesTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(FileServicesTest, copiesEmptyFilesAndEveryByteValueExactly) {
    std::string everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += static_cast<char>(value);
    // Line ends among them: nothing may translate "\n" into "\r\n" on the way.
    for (const std::string& bytes :
         {std::string(), everyByte, std::string("\n\r\n\x1A\n"), test::Bytes(3 << 20, 7)}) {
        WriteFile("source", bytes);
        CopyFile("source", "copy");
        EXPECT_EQ(ReadFile("copy"), bytes);
    }
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

// What describes a file beside its bytes: its permission bits on POSIX, its attributes on Windows.
TEST_F(FileServicesTest, newFileTakesSourceModeAndReplacedFileKeepsItsOwn) {
#ifdef _WIN32
    WriteFile("plain-source", "plain");
    WriteFile("hidden", "old");
    SetAttributes("hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    CopyFile("plain-source", "hidden");
    EXPECT_EQ(ReadFile("hidden"), "plain");
    EXPECT_EQ(Attributes("hidden"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    // A new file takes the source's attributes but read-only, so that a read-only game file
    // saved once can be saved again.
    WriteFile("read-only-source", "kept from a read-only file");
    SetAttributes("read-only-source", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    CopyFile("read-only-source", "fresh");
    EXPECT_EQ(ReadFile("fresh"), "kept from a read-only file");
    // (The system marks a file written for archiving.)
    EXPECT_EQ(Attributes("fresh") & ~DWORD{FILE_ATTRIBUTE_ARCHIVE},
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(test::CopyFailure("read-only-source", "fresh"), 0);
#else
    WriteFile("source", "new");
    fs::permissions("source",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    CopyFile("source", "fresh");
    EXPECT_EQ(Permissions("fresh"), Permissions("source"));

    WriteFile("kept", "old");
    fs::permissions("kept", fs::perms::owner_all | fs::perms::others_read);
    CopyFile("source", "kept");
    EXPECT_EQ(ReadFile("kept"), "new");
    EXPECT_EQ(Permissions("kept"), fs::perms::owner_all | fs::perms::others_read);
#endif
}

TEST_F(FileServicesTest, failuresAreNumberedFromWhatIsOnDisk) {
    WriteFile("source", "bytes");
    WriteFile("plain-file", "bytes");
    fs::create_directory("folder");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    fs::create_symlink("unplugged-stick/Quorvale", "dangling-folder");
#endif
    struct Case {
        const char* source;
        const char* destination;
        int number;
    };
    const Case cases[] = {
        {"missing", "copy", kFileNotFound},           // the source's folder exists
        {"missing", "folder/copy", kFileNotFound},    //
        {"missing", "no-folder/copy", kPathNotFound}, // so a Save from nothing asks for the folder
        {"no-folder/missing", "copy", kPathNotFound}, //
        {"source", "no-folder/copy", kPathNotFound},  //
        {"source", "no-folder/deeper/copy", kPathNotFound},
        {"source", "plain-file/copy", kPathNotFound}, // a part of the path is not a folder
        {"plain-file/source", "copy", kPathNotFound}, //
        {"folder", "copy", kPathFileAccessError},     // a folder is no file to copy
        {"source", "folder", kPathFileAccessError},   // nor one to replace
#ifndef _WIN32
        {"pipe", "copy", kPathFileAccessError},     // refused at once, without waiting on it
        {"source", "pipe", kPathFileAccessError},   //
        {"source", "loop-a", kPathFileAccessError}, // links that never reach a file
        // A folder that is a link into a medium that is gone is there, and cannot be made.
        {"source", "dangling-folder/copy", kPathFileAccessError},
        {"dangling-folder/source", "copy", kPathFileAccessError},
#endif
    };
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
        EXPECT_EQ(test::CopyFailure(Native(c.source), Native(c.destination)), c.number);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileServicesTest, refusedDestinationStaysAsItWasWithNoTemporaryFile) {
    WriteFile("source", "new");
    WriteFile("read-only", "old");
#ifdef _WIN32
    SetAttributes("read-only", FILE_ATTRIBUTE_READONLY);
    const auto before = Snapshot();

    EXPECT_EQ(test::CopyFailure("source", "read-only"), kPermissionDenied);

    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(Attributes("read-only") & FILE_ATTRIBUTE_READONLY, 0U);
#else
    fs::create_directory("locked");
    WriteFile("locked/copy", "old");
    fs::permissions("read-only",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFile("unreadable", "secret");
    // Taken while the source can still be read by a user who is not root.
    const auto before = Snapshot();
    fs::permissions("unreadable", fs::perms::none);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);

    const int lockedFolder =
        test::AsUnprivilegedUser([] { return test::CopyFailure("source", "locked/copy"); });
    const int readOnlyFile =
        test::AsUnprivilegedUser([] { return test::CopyFailure("source", "read-only"); });
    const int unreadableSource =
        test::AsUnprivilegedUser([] { return test::CopyFailure("unreadable", "copy"); });

    EXPECT_EQ(lockedFolder, kPermissionDenied);
    EXPECT_EQ(readOnlyFile, kPermissionDenied);
    EXPECT_EQ(unreadableSource, kPermissionDenied);
    fs::permissions("unreadable", fs::perms::owner_read);
    EXPECT_EQ(Snapshot(), before);
#endif
}

TEST_F(FileServicesTest, makeFolderCreatesOneFolderAndRefusesAnythingInTheWay) {
    EXPECT_EQ(MakeFolderFailure("Quorvale"), 0);
    EXPECT_TRUE(fs::is_directory("Quorvale"));
    WriteFile("file", "");
    EXPECT_EQ(MakeFolderFailure("Quorvale"), kPathFileAccessError);
    EXPECT_EQ(MakeFolderFailure("file"), kPathFileAccessError);
    EXPECT_EQ(MakeFolderFailure(Native("missing/folder")), kPathNotFound);
    EXPECT_EQ(MakeFolderFailure(Native("file/folder")), kPathNotFound);
}

#ifndef _WIN32
// What POSIX systems alone have: links, modes and owners, users, mounts, the kernel's copy.

TEST_F(FileServicesTest, writesThroughALinkedDestinationAndKeepsTheLink) {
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

TEST_F(FileServicesTest, immutableDestinationIsRefused) {
    if (!test::IsRoot())
        GTEST_SKIP() << "making a file immutable needs root";
    WriteFile("source", "new");
    WriteFile("fixed", "old");
    if (!AddFlag("fixed", FS_IMMUTABLE_FL))
        GTEST_SKIP() << "this file system has no immutable flag";

    EXPECT_EQ(test::CopyFailure("source", "fixed"), kPermissionDenied);
    EXPECT_EQ(ReadFile("fixed"), "old");
    EXPECT_EQ(Snapshot().size(), 2U);
}

TEST_F(FileServicesTest, fullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    test::SmallDisk disk("disk", 64 * kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("big", test::Bytes(256 * kKiB, 1));
    WriteFile("disk/copy", "old");

    EXPECT_EQ(test::CopyFailure("big", "disk/copy"), kDiskFull);
    EXPECT_EQ(Snapshot("disk"), (std::map<std::string, std::string>{{"copy", "old"}}));
}

TEST_F(FileServicesTest, readOnlyMediumIsRefused) {
    test::SmallDisk disk("disk", 64 * kKiB);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new");
    WriteFile("disk/copy", "old");
    ASSERT_TRUE(disk.makeReadOnly());

    EXPECT_EQ(test::CopyFailure("source", "disk/copy"), kPermissionDenied);
    EXPECT_EQ(test::CopyFailure("source", "disk/fresh"), kPermissionDenied);
    EXPECT_EQ(MakeFolderFailure("disk/folder"), kPermissionDenied);
    EXPECT_EQ(Snapshot("disk"), (std::map<std::string, std::string>{{"copy", "old"}}));
}

TEST_F(FileServicesTest, copyGoesOnToTheRealEndOfASourceThatReportsTooSmallASize) {
    // Files on procfs report a size of 0 and hold text.
    for (const char* reportsNothing : {"/proc/version", "/proc/filesystems"}) {
        SCOPED_TRACE(reportsNothing);
        fs::remove("copy");
        EXPECT_EQ(test::CopyFailure(reportsNothing, "copy"), 0);
        EXPECT_EQ(ReadFile("copy"), ReadToItsEnd(reportsNothing));
        EXPECT_FALSE(ReadFile("copy").empty());
    }

    // The kernel's copy stopped where a stale size would stop it, by strace on a real run.
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    const std::string bytes = test::Bytes((3 << 20) + 7, 5);
    WriteFile("source", bytes);
    fs::remove("copy");
    const std::vector<std::string> stops[] = {
        {"copy_file_range:retval=0"},                             // as for a size of 0
        {"copy_file_range:error=EXDEV", "sendfile:retval=0"},     // the fallback stops as soon
        {"copy_file_range:error=EXDEV", "sendfile:error=EINVAL"}, // neither is offered
    };
    for (const std::vector<std::string>& stop : stops) {
        SCOPED_TRACE(stop.back());
        WriteFile("copy", "old");
        EXPECT_EQ(RunTool(test::Injecting(stop), {"copy", "source", "copy"}).status, 0);
        EXPECT_EQ(ReadFile("copy"), bytes);
    }
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

// A file is named as not copied only while it keeps its old contents, and a file replaced is
// never named so: what can fail comes before the rename. A flush of the folder that fails after
// it leaves the copy made.
TEST_F(FileServicesTest, aFailureIsReportedOnlyBeforeTheRenameAndAFolderFlushAfterItIsNoFailure) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", "new");
    struct Case {
        const char* injection;
        std::vector<std::string> action;
        int number;
        Files after;
    };
    const Case cases[] = {
        // The file's own flush, before the rename: not copied, and the old file stays.
        {"fsync:error=EIO:when=1",
         {"copy", "source", "copy"},
         kDeviceIoError,
         {{"copy", "old"}, {"source", "new"}}},
        // The folder's flush, after it: the file is replaced, which is what is reported.
        {"fsync:error=EIO:when=2",
         {"copy", "source", "copy"},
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
        EXPECT_EQ(RunTool(test::Injecting({c.injection}), c.action).status, c.number);
        EXPECT_EQ(Snapshot(), c.after);
    }
}

TEST_F(FileServicesTest, aFolderThatThisUserMayWriteButNotReadIsRefusedBeforeAnythingIsWritten) {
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
    const int making = test::AsUnprivilegedUser([] { return MakeFolderFailure("drop/folder"); });

    fs::permissions("drop", fs::perms::all);
    // Root's file, which this user may write, is written in place as a plain overwrite writes it:
    // that needs no flush of the folder.
    EXPECT_EQ(replacing, 0);
    EXPECT_EQ(adding, kPermissionDenied);
    EXPECT_EQ(making, kPermissionDenied);
    Files after = before;
    after["drop/copy"] = "new";
    EXPECT_EQ(Snapshot(), after);
}

// What of a file stays when another replaces it: as `ls -n`, getfacl and getfattr show it.
struct Keeping {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string acl;
    std::string origin; // the extended attribute user.origin

    friend bool operator==(const Keeping&, const Keeping&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Keeping& k) {
        return out << "owner " << k.owner << ", group " << k.group << ", mode " << std::oct
                   << k.mode << std::dec << ", ACL " << k.acl << ", user.origin " << k.origin;
    }
};

Keeping KeepingOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    std::string origin(64, '\0');
    const ssize_t size = ::getxattr(path.c_str(), "user.origin", origin.data(), origin.size());
    origin.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return {info.st_uid, info.st_gid, info.st_mode & 07777,
            RunProgram({"getfacl", "--omit-header", "--numeric", path.string()}).output, origin};
}

// A game folder shared by two users: the file of one, which the other may write through the
// group and an ACL entry, is replaced by a copy.
TEST_F(FileServicesTest, replacedFileKeepsItsOwnerGroupAclAndAttributesAsFarAsTheUserMayGiveThem) {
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
    const Keeping hers = KeepingOf("by-root");

    EXPECT_EQ(test::CopyFailure("source", "by-root"), 0);
    const int byAnother = test::AsUser(test::kNobody, test::kNoGroup, {owner.gid()}, [] {
        return test::CopyFailure("source", "by-another-user");
    });

    EXPECT_EQ(ReadFile("by-root"), "new");
    EXPECT_EQ(KeepingOf("by-root"), hers);
    // Another user cannot give a new file her owner, so hers is written in place and stays hers.
    EXPECT_EQ(byAnother, 0);
    EXPECT_EQ(ReadFile("by-another-user"), "new");
    EXPECT_EQ(KeepingOf("by-another-user"), hers);
    // And she can still write her file.
    EXPECT_EQ(test::AsUser(owner.uid(), owner.gid(), {},
                           [] { return ::access("by-another-user", W_OK) == 0 ? 0 : 1; }),
              0);
}

TEST_F(FileServicesTest, newFileTakesTheSourcesPermissionBitsLessTheCreationMask) {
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

// A Windows partition or a USB stick: FAT keeps no owner, permission bits or attributes.
TEST_F(FileServicesTest, copiesAndMakesFoldersOnAFileSystemWithoutUnixPermissions) {
    test::FatDisk disk("fat", std::size_t{4} << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new");
    WriteFile("fat/uo.cfg", "old");

    EXPECT_EQ(test::CopyFailure("source", "fat/uo.cfg"), 0);     // replaced
    EXPECT_EQ(test::CopyFailure("source", "fat/macros.txt"), 0); // new
    EXPECT_EQ(MakeFolderFailure("fat/Quorvale"), 0);
    EXPECT_EQ(test::CopyFailure("fat/uo.cfg", "fat/Quorvale/character1uo.cfg"), 0);
    WriteFile("fat/uo.cfg", "changed");
    EXPECT_EQ(test::CopyFailure("fat/Quorvale/character1uo.cfg", "fat/uo.cfg"), 0);

    EXPECT_EQ(Snapshot("fat"), (Files{{"Quorvale/", ""},
                                      {"Quorvale/character1uo.cfg", "new"},
                                      {"macros.txt", "new"},
                                      {"uo.cfg", "new"}}));
}

TEST_F(FileServicesTest, appendOnlyFolderIsRefusedBeforeAnythingIsWritten) {
    if (!test::IsRoot())
        GTEST_SKIP() << "making a folder append-only needs root";
    WriteFile("source", "new");
    fs::create_directory("kept");
    WriteFile("kept/copy", "old");
    if (!AddFlag("kept", FS_APPEND_FL))
        GTEST_SKIP() << "this file system has no append-only flag";
    const auto before = Snapshot();

    EXPECT_EQ(test::CopyFailure("source", "kept/copy"), kPermissionDenied);
    EXPECT_EQ(test::CopyFailure("source", "kept/fresh"), kPermissionDenied);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileServicesTest, writePastTheFileSizeLimitIsReportedLikeAFullDisk) {
    WriteFile("big", test::Bytes(256 * kKiB, 2));
    WriteFile("copy", "old");

    const ProgramRun run =
        RunTool({"prlimit", "--fsize=" + std::to_string(64 * kKiB)}, {"copy", "big", "copy"});

    EXPECT_EQ(run.status, kDiskFull) << "128 and more is the number of the signal that ended it";
    EXPECT_EQ(run.output, "Disk full (File too large)\n");
    EXPECT_EQ(ReadFile("copy"), "old");
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

TEST_F(FileServicesTest, destinationOfTheLongestNameAllowedIsCopied) {
    const long longest = ::pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    const std::string replaced(static_cast<std::size_t>(longest), 'r');
    const std::string fresh(static_cast<std::size_t>(longest), 'f');
    WriteFile("source", "new");
    WriteFile(replaced, "old");

    EXPECT_EQ(test::CopyFailure("source", replaced), 0);
    EXPECT_EQ(test::CopyFailure("source", fresh), 0);

    EXPECT_EQ(Snapshot(), (Files{{fresh, "new"}, {replaced, "new"}, {"source", "new"}}));
}

// Sets the locale of this process, LC_ALL, for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
        : saved_(std::setlocale(LC_ALL, nullptr)) {     // NOLINT(concurrency-mt-unsafe)
        set_ = std::setlocale(LC_ALL, name) != nullptr; // NOLINT(concurrency-mt-unsafe)
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        if (std::setlocale(LC_ALL, saved_.c_str()) == nullptr) // NOLINT(concurrency-mt-unsafe)
            ADD_FAILURE() << "the locale " << saved_ << " cannot be set again";
    }

    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_ = false;
};

TEST_F(FileServicesTest, theSystemsWordingReadsTheSameInEveryLocale) {
    // A German locale in Latin-1 of its own, where the system words EINVAL with an "ü".
    const fs::path locales = folder.path() / "locales";
    fs::create_directory(locales);
    if (RunProgram({"localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                    (locales / "de_DE.ISO-8859-1").string()})
            .status != 0)
        GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    const test::ScopedEnvironment localePath("LOCPATH", locales.string());
    const ScopedLocale latin1("de_DE.ISO-8859-1");
    if (!latin1.set() || std::generic_category().message(EINVAL) == "Invalid argument")
        GTEST_SKIP() << "the system has no German wording of its errors";
    WriteFile("source", "bytes");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);

    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("source", "pipe"); }),
              "Path/File access error (Invalid argument)");
}

// Kept as it is: the rename gives the destination a new file, which its other names do not share.
TEST_F(FileServicesTest, aReplacedHardLinkIsSplitFromItsOtherNames) {
    WriteFile("source", "new");
    WriteFile("copy", "old");
    fs::create_hard_link("copy", "other-name");

    CopyFile("source", "copy");

    EXPECT_EQ(ReadFile("copy"), "new");
    EXPECT_EQ(ReadFile("other-name"), "old");
    EXPECT_EQ(fs::hard_link_count("copy"), 1U);
}

TEST_F(FileServicesTest, aSparseSourceBecomesAFullCopy) {
    constexpr off_t kHole = off_t{4} << 20;
    const int file = ::open("sparse", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const ssize_t written = ::pwrite(file, "end", 3, kHole);
    ::close(file);
    ASSERT_EQ(written, 3);
    struct stat sparse {};
    ::stat("sparse", &sparse);
    if (sparse.st_blocks * 512 >= sparse.st_size)
        GTEST_SKIP() << "this file system keeps no holes";

    CopyFile("sparse", "copy");

    EXPECT_EQ(ReadFile("copy"), ReadFile("sparse"));
    struct stat copy {};
    ::stat("copy", &copy);
    EXPECT_GE(copy.st_blocks * 512, copy.st_size);
}
#endif

} // namespace
} // namespace quorvale
