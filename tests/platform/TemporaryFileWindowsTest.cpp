// The file of a copy's new contents on Windows: put in place while another program holds each new
// file for a moment, and gone when the program is killed in the middle.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include <windows.h>

// <windows.h> renames CopyFile; the tests call the platform's own.
#undef CopyFile

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class TemporaryFileWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// A virus scanner, indexer or sync client opens each new file in the backup folder for 200 ms.
TEST_F(TemporaryFileWindowsTest, savesSucceedWhileAnotherProgramHoldsEachNewFileForAMoment) {
    const std::vector<std::string> files = {"uo.cfg", "macros.txt", "desktop.uo3", "skillgrp.mul"};
    MakeFolder("Quorvale");
    const test::StartedProgram scanner("scanner_standin.exe",
                                       L"\"" + fs::absolute("Quorvale").wstring() + L"\" \"" +
                                           fs::absolute("scanner.log").wstring() + L"\"");
    ASSERT_TRUE(scanner.started());
    ASSERT_TRUE(test::Eventually([] { return fs::exists("scanner.log"); }));

    test::Files backups = {{"", ""}};
    for (int save = 1; save <= 3; ++save) {
        for (const std::string& file : files) {
            SCOPED_TRACE(testing::Message() << "save " << save << " of " << file);
            const std::string bytes = "save " + std::to_string(save) + " of " + file;
            WriteFile(file, bytes);
            EXPECT_EQ(
                test::FailureDescriptionOf([&] { CopyFile(file, "Quorvale\\character1" + file); }),
                "");
            backups["character1" + file] = bytes;
        }
    }

    backups.erase("");
    EXPECT_EQ(Snapshot("Quorvale"), backups);
    EXPECT_TRUE(test::Eventually([] {
        return ReadFile("scanner.log").find("held") != std::string::npos;
    })) << "the stand-in held no file";
}

TEST_F(TemporaryFileWindowsTest, aKilledRestoreLeavesNoFile) {
    MakeFolder("Quorvale");
    WriteFile("Quorvale\\character1uo.cfg", test::Bytes(std::size_t{256} << 20, 3));
    WriteFile("uo.cfg", "old");
    const std::set<std::wstring> names = test::NamesIn(".");

    test::StartedProgram copy("file_services_tool.exe", L"copy Quorvale\\character1uo.cfg uo.cfg");
    ASSERT_TRUE(copy.started());
    const bool copying =
        test::Eventually([&] { return test::NamesIn(".") != names || !copy.running(); });
    if (!copy.running())
        GTEST_SKIP() << "the copy ended before it could be killed";
    ASSERT_TRUE(copying);
    copy.kill();

    EXPECT_EQ(test::NamesIn("."), names);
    EXPECT_EQ(ReadFile("uo.cfg"), "old");
}

} // namespace
} // namespace quorvale
