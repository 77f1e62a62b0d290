// Paths on Windows: the folder of a file and a name in a folder, and whole copies through names
// that pass MAX_PATH or are written in UTF-8.
#include "platform/PathsWindows.h"

#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

class PathsWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

struct FolderCase {
    const wchar_t* path;
    const wchar_t* folder;
};

// The folder of a file is where the copy makes its temporary file and what a failure looks for,
// so that a root must keep its separator ("C:" alone is the drive's current folder).
TEST_F(PathsWindowsTest, folderOfAFileIsTheFolderThatHoldsIt) {
    const FolderCase cases[] = {
        {L"uo.cfg", L"."},
        {L"Quorvale\\uo.cfg", L"Quorvale"},
        {L"Quorvale/uo.cfg", L"Quorvale"},
        {L"Quorvale\\\\uo.cfg", L"Quorvale"},
        {L"C:\\Games\\UO\\uo.cfg", L"C:\\Games\\UO"},
        {L"C:\\uo.cfg", L"C:\\"},
        {L"C:uo.cfg", L"C:"},
        {L"\\uo.cfg", L"\\"},
        {L"\\\\server\\share\\uo.cfg", L"\\\\server\\share"},
    };
    for (const auto& [path, holder] : cases)
        EXPECT_EQ(FolderOf(path), holder);
}

TEST_F(PathsWindowsTest, aNameInAFolderHasOneSeparatorBetweenThem) {
    EXPECT_EQ(PathIn(L"C:\\Games\\UO", L"uo.exe"), L"C:\\Games\\UO\\uo.exe");
    EXPECT_EQ(PathIn(L"C:\\", L"uo.exe"), L"C:\\uo.exe");
    EXPECT_EQ(PathIn(L"\\\\server\\share\\", L"uo.exe"), L"\\\\server\\share\\uo.exe");
}

// A game folder deep enough that its backups' paths pass MAX_PATH, 260 characters.
TEST_F(PathsWindowsTest, aGameFolderBeyondMaxPathIsSavedAndRestored) {
    const std::string game = std::string(150, 'g') + "\\" + std::string(150, 'h');
    fs::create_directories(game);
    WriteFile(fs::path(game) / "uo.cfg", "game");
    const std::string backup = game + "\\Quorvale\\character10uo.cfg";
    ASSERT_GT(fs::absolute(backup).wstring().size(), std::size_t{MAX_PATH});

    EXPECT_EQ(test::FailureOf([&] { MakeFolder(game + "\\Quorvale"); }), 0);
    EXPECT_EQ(test::CopyFailure(game + "\\uo.cfg", backup), 0);
    EXPECT_EQ(test::CopyFailure(game + "\\uo.cfg", backup), 0); // replaced
    EXPECT_EQ(test::CopyFailure(backup, game + "\\uo.cfg"), 0);

    const fs::path unlimited = L"\\\\?\\" + fs::absolute(backup).wstring();
    EXPECT_EQ(ReadFile(unlimited), "game");
    EXPECT_EQ(test::NamesIn(unlimited.parent_path()), std::set<std::wstring>{L"character10uo.cfg"});
}

TEST_F(PathsWindowsTest, pathsInUtf8ReachWindowsAsTheirCharacters) {
    WriteFile(fs::path(L"Zo\u00eb \u2603.cfg"), "bytes");
    fs::create_directory(fs::path(L"Sauvegard\u00e9"));

    CopyFile("Zoë ☃.cfg", "Sauvegardé\\Zoë ☃.cfg");

    EXPECT_EQ(ReadFile(fs::path(L"Sauvegard\u00e9\\Zo\u00eb \u2603.cfg")), "bytes");
}

} // namespace
} // namespace quorvale
