// The copy on Windows as its parts make it together: a game file that another program holds open
// is saved whenever the system's own copy could copy it at that moment.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class FileServicesWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// The running game holds its files open, for reading or for writing, with the sharing it chose:
// a Save copies a game file exactly when CopyFileW copies it at that moment.
TEST_F(FileServicesWindowsTest, aHeldGameFileIsSavedWheneverTheSystemsCopyCouldCopyIt) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    fs::create_directory("Quorvale");
    std::string saved = "the backup of an earlier Save";
    WriteFile("Quorvale\\character1uo.cfg", saved);
    int copied = 0;
    for (const DWORD access :
         {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
        for (DWORD sharing = 0; sharing <= kShareAll; ++sharing) {
            SCOPED_TRACE(testing::Message()
                         << "held for " << std::hex << access << " sharing " << sharing);
            const std::string bytes =
                "the game's uo.cfg, held for " + std::to_string(access) + std::to_string(sharing);
            WriteFile("uo.cfg", bytes);
            bool systemCopied = false;
            std::string failure;
            {
                const test::HeldFile game("uo.cfg", sharing, access);
                ASSERT_TRUE(game.held());
                systemCopied = ::CopyFileW(L"uo.cfg", L"system-copy.cfg", FALSE) != 0;
                failure = test::FailureDescriptionOf(
                    [] { CopyFile("uo.cfg", "Quorvale\\character1uo.cfg"); });
            }
            if (systemCopied)
                saved = bytes;
            EXPECT_EQ(failure,
                      systemCopied ? "" : "Permission denied (Sharing violation: \"uo.cfg\")");
            EXPECT_EQ(ReadFile("Quorvale\\character1uo.cfg"), saved);
            copied += systemCopied ? 1 : 0;
        }
    }
    EXPECT_EQ(copied, 12) << "every holder that lets others read";
    EXPECT_EQ(test::NamesIn("Quorvale"), std::set<std::wstring>{L"character1uo.cfg"});
}

} // namespace
} // namespace quorvale
