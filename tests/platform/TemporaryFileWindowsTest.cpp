// The file of a copy's new contents on Windows: put in place while another program holds each new
// file for a moment, and gone when the program is killed in the middle.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A virus scanner, indexer or sync client, as a stand-in that opens each new file in a folder and
// holds it for a while: with all sharing, or sharing all but its renaming and removal.
struct Scanner {
    DWORD sharing;
    int milliseconds;
    int saves; // in a row
};

// Starts the stand-in scanner on `watched`, noting into "scanner\\log", and waits for its watch.
std::unique_ptr<test::StartedProgram> StartScanner(const char* watched, const Scanner& scanner) {
    fs::create_directory("scanner");
    auto started = std::make_unique<test::StartedProgram>(
        "scanner_standin.exe", L"\"" + fs::absolute(watched).wstring() + L"\" \"" +
                                   fs::absolute("scanner\\log").wstring() + L"\" " +
                                   std::to_wstring(scanner.sharing) + L" " +
                                   std::to_wstring(scanner.milliseconds));
    EXPECT_TRUE(started->started());
    EXPECT_TRUE(test::Eventually([] { return fs::exists("scanner\\log"); }));
    return started;
}

// Whether the stand-in scanner noted that it `did` ("held", "missed") a file.
bool ScannerNoted(const std::string& did) {
    return ReadFile("scanner\\log").find(did + " ") != std::string::npos;
}

TEST_F(TemporaryFileWindowsTest, savesSucceedWhileAScannerHoldsEachNewBackupForAMoment) {
    const std::vector<std::string> files = {"uo.cfg", "macros.txt", "desktop.uo3", "skillgrp.mul"};
    for (const Scanner& scanner :
         {Scanner{kShareAll, 200, 3}, Scanner{FILE_SHARE_READ | FILE_SHARE_WRITE, 300, 5}}) {
        SCOPED_TRACE(testing::Message() << "sharing " << scanner.sharing);
        const test::TestFolder round;
        MakeFolder("Quorvale");
        const auto started = StartScanner("Quorvale", scanner);

        test::Files backups;
        std::set<std::wstring> names;
        for (int save = 1; save <= scanner.saves; ++save) {
            for (const std::string& file : files) {
                SCOPED_TRACE(testing::Message() << "save " << save << " of " << file);
                const std::string bytes = "save " + std::to_string(save) + " of " + file;
                WriteFile(file, bytes);
                EXPECT_EQ(test::FailureDescriptionOf(
                              [&] { CopyFile(file, "Quorvale\\character1" + file); }),
                          "");
                backups["character1" + file] = bytes;
                names.insert(L"character1" + fs::path(file).wstring());
            }
        }

        // A replaced backup that the scanner holds with all sharing stays listed, marked for
        // deletion, until the scanner lets go of it, as Windows lists a file whose deletion is
        // pending (and wine lets the scanner open it even once it is marked): the folder is
        // compared once the scanner has let go.
        EXPECT_TRUE(test::Eventually([&] { return test::NamesIn("Quorvale") == names; }))
            << "left once the scanner let go: "
            << testing::PrintToString(test::NamesIn("Quorvale"));
        EXPECT_EQ(test::Snapshot("Quorvale"), backups);
        EXPECT_TRUE(test::Eventually([] { return ScannerNoted("held"); }))
            << "the stand-in held no file";
    }
}

// A scanner holds each new file in the game folder for 3 s during a Restore: every file is
// restored, and once the scanner lets go nothing is left beside them. Sharing all, it holds the
// copies' new files, which are then written in place and go as it lets go; sharing all but their
// removal, it can hold only the restored files, or a new file that it takes unmarked in the
// instant of its replace (under wine nearly always, since wine's ReplaceFileW lets go of the file
// between its steps), which the next copy into the folder removes. Sharing only reading, or
// nothing, as a sync client may, it can take a copy's new file only in the instant it is moved
// into place, where the system's own copy, which makes no new file, would not meet it.
TEST_F(TemporaryFileWindowsTest, aRestoreWhileAScannerHoldsEachNewFileForSecondsLeavesNothing) {
    for (const Scanner& scanner :
         {Scanner{FILE_SHARE_READ | FILE_SHARE_WRITE, 3000, 1}, Scanner{kShareAll, 3000, 1},
          Scanner{FILE_SHARE_READ, 3000, 1}, Scanner{0, 3000, 1}}) {
        SCOPED_TRACE(testing::Message() << "sharing " << scanner.sharing);
        const test::TestFolder round;
        MakeFolder("Quorvale");
        test::Files restored;
        for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo3", "skillgrp.mul"}) {
            WriteFile(file, "the game's own " + file);
            WriteFile("Quorvale\\character1" + file, "the backup of " + file);
            restored[file] = "the backup of " + file;
        }
        const auto started = StartScanner(".", scanner);
        const std::set<std::wstring> names = test::NamesIn(".");

        for (const auto& [file, bytes] : restored) {
            const std::string game = file;
            EXPECT_EQ(
                test::FailureDescriptionOf([&] { CopyFile("Quorvale\\character1" + game, game); }),
                "")
                << file;
        }
        EXPECT_TRUE(test::Eventually([] { return ScannerNoted("held") || ScannerNoted("missed"); }))
            << "the stand-in met no file";
        if ((scanner.sharing & FILE_SHARE_DELETE) == 0) {
            // It lets go of all at once, and the slot's first file is restored again.
            started->kill();
            CopyFile("Quorvale\\character1uo.cfg", "uo.cfg");
        }
        EXPECT_TRUE(test::Eventually([&] { return test::NamesIn(".") == names; }))
            << "left once the scanner let go: " << testing::PrintToString(test::NamesIn("."));
        // Read once the scanner lets go of them: one that shares nothing keeps them from being
        // read.
        for (const auto& [name, bytes] : restored) {
            const std::string& file = name; // a lambda may not capture a structured binding
            EXPECT_TRUE(test::Eventually([&] { return std::ifstream(file).is_open(); }));
            EXPECT_EQ(ReadFile(file), bytes);
        }
    }
}

// A copy killed in the instant its new file is moved into place leaves it under a hidden name;
// the next copy into that folder removes it, but nothing that a running copy holds and nothing of
// any other name. The replaced file that such a copy left under its hidden name stays: its name
// does not say whether its file is back in its place, and it may hold the only old contents.
TEST_F(TemporaryFileWindowsTest, whatKilledCopiesLeftIsRemovedByTheNextCopyIntoThatFolder) {
    const std::set<std::wstring> others = {L".quorvale.1a2b3c.txt", L".quorvale.1a2b3",
                                           L".quorvale.1a2b3g",     L".quorvale.1a2b3c~~",
                                           L"quorvale.1a2b3c",      L"uo.cfg.quorvale-old",
                                           L".quorvale.ABCDEF",     L".quorvale.0f0f0f",
                                           L".quorvale.0f0f0f~",    L"uo.cfg"};
    for (const std::wstring& name : others)
        WriteFile(name, "not a stray");
    WriteFile(L".quorvale.9d8e7f", "left by a killed copy");
    WriteFile(L".quorvale.9d8e7f~", "left by a killed copy");
    WriteFile("source", "new");
    {
        // Another copy at work holds its new file and the file it replaces as the copies do.
        const test::HeldFile working(".quorvale.0f0f0f", kShareAll,
                                     GENERIC_READ | GENERIC_WRITE | DELETE);
        const test::HeldFile replaced(".quorvale.0f0f0f~", kShareAll, GENERIC_READ | DELETE);
        ASSERT_TRUE(working.held() && replaced.held());

        CopyFile("source", "uo.cfg");
    }

    std::set<std::wstring> expected = others;
    expected.insert(L"source");
    expected.insert(L".quorvale.9d8e7f~");
    EXPECT_EQ(test::NamesIn("."), expected);
    EXPECT_EQ(ReadFile("uo.cfg"), "new");
}

// A copy killed between the two steps of its replace (the old file renamed aside, the new one
// not yet in its place) leaves the destination's old contents only under ".quorvale.XXXXXX~",
// its new ones under ".quorvale.XXXXXX", and no file under the destination's name. The next copy
// into that folder, of another file, must not remove the only copy of either.
TEST_F(TemporaryFileWindowsTest, whatAKillInTheMiddleOfAReplaceLeftIsNotRemovedByTheNextCopy) {
    WriteFile(L".quorvale.9d8e7f~", "the old uo.cfg");
    WriteFile(L".quorvale.9d8e7f", "the new uo.cfg");
    WriteFile("macros.txt", "old macros");
    WriteFile("source", "new macros");

    CopyFile("source", "macros.txt");

    std::set<std::string> contents;
    for (const auto& [name, bytes] : Snapshot("."))
        contents.insert(bytes);
    EXPECT_TRUE(contents.contains("the old uo.cfg") || contents.contains("the new uo.cfg"))
        << "uo.cfg is gone: " << testing::PrintToString(test::NamesIn("."));
    EXPECT_EQ(ReadFile("macros.txt"), "new macros");
}

// Two programs copying into one folder at once, as two Quorvale windows saving into one backup
// folder do: the removal of what killed copies left, with which each copy begins, never takes the
// other's new file, also in the instant that it is moved into place.
TEST_F(TemporaryFileWindowsTest, twoProgramsCopyingIntoOneFolderAtOnceLeaveEachOthersFilesAlone) {
    WriteFile("uo.cfg", "old uo.cfg");
    WriteFile("macros.txt", "old macros.txt");
    WriteFile("a", "new uo.cfg");
    WriteFile("b", "new macros.txt");
    const std::set<std::wstring> names = test::NamesIn(".");
    std::wstring first;
    std::wstring second;
    for (int copy = 0; copy < 200; ++copy) {
        first += L" copy a uo.cfg";
        second += L" copy b macros.txt";
    }

    test::StartedProgram one("file_services_tool.exe", first);
    test::StartedProgram other("file_services_tool.exe", second);
    ASSERT_TRUE(one.started() && other.started());

    EXPECT_EQ(one.exitCode(), 0U);
    EXPECT_EQ(other.exitCode(), 0U);
    EXPECT_EQ(ReadFile("uo.cfg"), "new uo.cfg");
    EXPECT_EQ(ReadFile("macros.txt"), "new macros.txt");
    EXPECT_EQ(test::NamesIn("."), names);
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
