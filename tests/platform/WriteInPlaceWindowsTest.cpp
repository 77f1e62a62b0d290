// Writing a file in place on Windows, where another program holds it open with sharing that lets
// others write but not replace it.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class WriteInPlaceWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// The game, or any program, holding the game file open while it is restored: the copy does what a
// plain overwrite does (the C library's, which shares reading and writing), with every sharing
// the holder may choose. Where the holder lets others write but not rename, the file is written
// in place; but only where it lets others read too, since a file is written in place only once
// its old contents are kept, and a plain overwrite that cannot read them could lose them.
TEST_F(WriteInPlaceWindowsTest, aRestoreOverAFileHeldOpenDoesWhatAPlainOverwriteDoes) {
    fs::create_directory("Quorvale");
    WriteFile("Quorvale\\character1uo.cfg", "new");
    int overwritten = 0;
    for (DWORD sharing = 0; sharing <= (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
         ++sharing) {
        SCOPED_TRACE(testing::Message() << "sharing " << sharing);
        WriteFile("uo.cfg", "old");
        WriteFile("plain.cfg", "old");
        bool plainOverwrite = false;
        int failure = 0;
        {
            const test::HeldFile game("uo.cfg", sharing);
            const test::HeldFile twin("plain.cfg", sharing);
            ASSERT_TRUE(game.held() && twin.held());
            if (FILE* plain = ::_wfopen(L"plain.cfg", L"wb")) {
                plainOverwrite = std::fputs("new", plain) >= 0;
                plainOverwrite = std::fclose(plain) == 0 && plainOverwrite;
            }
            failure = test::CopyFailure("Quorvale\\character1uo.cfg", "uo.cfg");
        }
        const bool restored = plainOverwrite && (sharing & FILE_SHARE_READ) != 0;
        EXPECT_EQ(failure, restored ? 0 : kPermissionDenied);
        EXPECT_EQ(ReadFile("uo.cfg"), restored ? "new" : "old");
        overwritten += plainOverwrite ? 1 : 0;
    }
    EXPECT_EQ(overwritten, 4) << "every sharing that lets others write";
    EXPECT_EQ(Snapshot(), (test::Files{{"Quorvale/", ""},
                                       {"Quorvale/character1uo.cfg", "new"},
                                       {"plain.cfg", "new"},
                                       {"uo.cfg", "new"}}));
}

} // namespace
} // namespace quorvale
