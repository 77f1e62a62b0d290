#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

int CopyFailure(const std::string& source, const std::string& destination) {
    return test::FailureOf([&] { CopyFile(source, destination); });
}

int MakeFolderFailure(const std::string& path) {
    return test::FailureOf([&] { MakeFolder(path); });
}

DWORD Attributes(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

void SetAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}

// A file that another program holds open, letting others do only what `sharing` allows.
class HeldFile {
public:
    HeldFile(const fs::path& path, DWORD sharing)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() {
        if (held())
            ::CloseHandle(handle_);
    }

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class FileServicesWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(FileServicesWindowsTest, copiesEmptyFilesAndEveryByteValueExactly) {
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

TEST_F(FileServicesWindowsTest, failuresAreNumberedFromWhatIsOnDisk) {
    WriteFile("source", "bytes");
    WriteFile("plain-file", "bytes");
    fs::create_directory("folder");
    struct Case {
        const char* source;
        const char* destination;
        int number;
    };
    const Case cases[] = {
        {"missing", "copy", kFileNotFound},
        {"missing", "folder\\copy", kFileNotFound},
        {"missing", "no-folder\\copy", kPathNotFound},
        {"no-folder\\missing", "copy", kPathNotFound},
        {"source", "no-folder\\copy", kPathNotFound},
        {"source", "plain-file\\copy", kPathNotFound},
        {"plain-file\\source", "copy", kPathNotFound},
        {"source", "no-folder\\deeper\\copy", kPathNotFound},
        {"folder", "copy", kPathFileAccessError},
        {"source", "folder", kPathFileAccessError},
    };
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
        EXPECT_EQ(CopyFailure(c.source, c.destination), c.number);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileServicesWindowsTest, refusedCopyLeavesEverythingAsItWasWithNoTemporaryFile) {
    WriteFile("source", "new");
    WriteFile("read-only", "old");
    SetAttributes("read-only", FILE_ATTRIBUTE_READONLY);
    WriteFile("in-use", "old");
    WriteFile("locked-source", "locked");
    const auto before = Snapshot();

    EXPECT_EQ(CopyFailure("source", "read-only"), kPermissionDenied);
    {
        // The game holds its files while it runs: others may read them, no one may replace them.
        const HeldFile inUse("in-use", FILE_SHARE_READ);
        const HeldFile locked("locked-source", 0);
        ASSERT_TRUE(inUse.held() && locked.held());
        EXPECT_EQ(CopyFailure("source", "in-use"), kPermissionDenied);
        EXPECT_EQ(CopyFailure("locked-source", "copy"), kPermissionDenied);
    }

    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(Attributes("read-only") & FILE_ATTRIBUTE_READONLY, 0U);
}

TEST_F(FileServicesWindowsTest, replacedFileKeepsItsAttributesAndNewFileTakesTheSources) {
    WriteFile("plain-source", "plain");
    WriteFile("hidden", "old");
    SetAttributes("hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    CopyFile("plain-source", "hidden");
    EXPECT_EQ(ReadFile("hidden"), "plain");
    EXPECT_EQ(Attributes("hidden"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    WriteFile("read-only-source", "kept from a read-only file");
    SetAttributes("read-only-source", FILE_ATTRIBUTE_READONLY);
    CopyFile("read-only-source", "fresh");
    EXPECT_EQ(ReadFile("fresh"), "kept from a read-only file");
    EXPECT_EQ(Attributes("fresh"), Attributes("read-only-source"));
}

TEST_F(FileServicesWindowsTest, pathsInUtf8ReachWindowsAsTheirCharacters) {
    WriteFile(fs::path(L"Zo\u00eb \u2603.cfg"), "bytes");
    fs::create_directory(fs::path(L"Sauvegard\u00e9"));

    CopyFile("Zoë ☃.cfg", "Sauvegardé\\Zoë ☃.cfg");

    EXPECT_EQ(ReadFile(fs::path(L"Sauvegard\u00e9\\Zo\u00eb \u2603.cfg")), "bytes");
}

TEST_F(FileServicesWindowsTest, makeFolderCreatesOneFolderAndRefusesAnythingInTheWay) {
    EXPECT_EQ(MakeFolderFailure("Quorvale"), 0);
    EXPECT_TRUE(fs::is_directory("Quorvale"));
    WriteFile("file", "");
    EXPECT_EQ(MakeFolderFailure("Quorvale"), kPathFileAccessError);
    EXPECT_EQ(MakeFolderFailure("file"), kPathFileAccessError);
    EXPECT_EQ(MakeFolderFailure("missing\\folder"), kPathNotFound);
    EXPECT_EQ(MakeFolderFailure("file\\folder"), kPathNotFound);
}

} // namespace
} // namespace quorvale
