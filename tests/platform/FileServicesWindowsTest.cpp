// What only Windows has in the file services: files that other programs hold open with the sharing
// they choose, and names that reach the system as UTF-16. The contract that both systems keep is
// tested in FileServicesTest.cpp.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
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

TEST_F(FileServicesWindowsTest, aFileThatAnotherProgramHoldsWithoutSharingItIsRefused) {
    WriteFile("source", "new");
    WriteFile("in-use", "old");
    WriteFile("locked-source", "locked");
    const auto before = Snapshot();
    {
        // The game holds its files while it runs: others may read them, no one may replace them.
        const HeldFile inUse("in-use", FILE_SHARE_READ);
        const HeldFile locked("locked-source", 0);
        ASSERT_TRUE(inUse.held() && locked.held());
        EXPECT_EQ(CopyFailure("source", "in-use"), kPermissionDenied);
        EXPECT_EQ(CopyFailure("locked-source", "copy"), kPermissionDenied);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileServicesWindowsTest, pathsInUtf8ReachWindowsAsTheirCharacters) {
    WriteFile(fs::path(L"Zo\u00eb \u2603.cfg"), "bytes");
    fs::create_directory(fs::path(L"Sauvegard\u00e9"));

    CopyFile("Zoë ☃.cfg", "Sauvegardé\\Zoë ☃.cfg");

    EXPECT_EQ(ReadFile(fs::path(L"Sauvegard\u00e9\\Zo\u00eb \u2603.cfg")), "bytes");
}

} // namespace
} // namespace quorvale
