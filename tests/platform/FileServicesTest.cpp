// The contract of the file services, which both systems keep: each case runs in the Linux and in
// the Windows build, with sections for what each system does its own way. What only one system
// can set up is tested beside the part of that system's services that it reaches, in the test
// named after that part (DestinationPosixTest.cpp, TemporaryFileWindowsTest.cpp and the like).
#include "platform/FileServices.h"

#include "platform/Failure.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile
#else
#include <sys/stat.h>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

// A relative path written with "/" as the system writes it, with its own separator.
std::string Native(const std::string& path) {
    return fs::path(path).make_preferred().string();
}

// A copy that must fail, and the file its failure must name.
struct RefusedCopy {
    const char* source;
    const char* destination;
    const char* atFault;
};

// Makes each copy, which must fail, and gives the failures in the same order.
std::vector<Failure> FailuresOf(std::initializer_list<RefusedCopy> copies) {
    std::vector<Failure> failures;
    for (const RefusedCopy& copy : copies) {
        SCOPED_TRACE(std::string(copy.source) + " to " + copy.destination);
        try {
            CopyFile(Native(copy.source), Native(copy.destination));
            ADD_FAILURE() << "the copy must fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.file(), Native(copy.atFault));
            failures.push_back(failure);
        }
    }
    return failures;
}

#ifdef _WIN32
DWORD Attributes(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

void SetAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}
#else
fs::perms Permissions(const fs::path& path) {
    return fs::status(path).permissions();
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
        {"missing", "no-folder/copy", kFileNotFound}, // met first: a Save from nothing asks nothing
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

// A failed copy names the file at fault as the caller gave it, so that a Restore's report names
// the backup that is missing, not the game file that is there.
TEST_F(FileServicesTest, aCopyThatFindsNoFileNamesTheFileAtFault) {
    WriteFile("source", "bytes");
    fs::create_directory("backups");
#ifndef _WIN32
    fs::create_symlink("unplugged-stick/Quorvale", "dangling-folder");
#endif
    FailuresOf({
        {"backups/missing", "copy", "backups/missing"},
        {"missing", "no-folder/copy", "missing"},
        {"no-folder/missing", "copy", "no-folder/missing"},
        {"source", "no-folder/copy", "no-folder/copy"},
#ifndef _WIN32
        {"source", "dangling-folder/copy", "dangling-folder/copy"},
#endif
    });
}

// A copy refused for what stands under a name, a folder or a pipe where a file should be, names
// that name too: a Restore whose backup is a folder is named by the backup, not by the game file,
// which is a plain file and stands as it was.
TEST_F(FileServicesTest, aCopyRefusedForWhatStandsAtANameNamesThatName) {
    WriteFile("source", "bytes");
    fs::create_directory("backups");
    fs::create_directory("backups/a-folder");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo("backups/a-pipe", 0600), 0);
#endif
    const std::vector<Failure> failures = FailuresOf({
        {"backups/a-folder", "copy", "backups/a-folder"},
        {"source", "backups/a-folder", "backups/a-folder"},
#ifndef _WIN32
        {"backups/a-pipe", "copy", "backups/a-pipe"},
        {"source", "backups/a-pipe", "backups/a-pipe"},
#endif
    });
    for (const Failure& failure : failures)
        EXPECT_EQ(failure.number(), kPathFileAccessError);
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
    EXPECT_EQ(test::MakeFolderFailure("Quorvale"), 0);
    EXPECT_TRUE(fs::is_directory("Quorvale"));
    WriteFile("file", "");
    EXPECT_EQ(test::MakeFolderFailure("Quorvale"), kPathFileAccessError);
    EXPECT_EQ(test::MakeFolderFailure("file"), kPathFileAccessError);
    EXPECT_EQ(test::MakeFolderFailure(Native("missing/folder")), kPathNotFound);
    EXPECT_EQ(test::MakeFolderFailure(Native("file/folder")), kPathNotFound);
}

} // namespace
} // namespace quorvale
