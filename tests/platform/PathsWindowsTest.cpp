#include "platform/PathsWindows.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvale {
namespace {

struct FolderCase {
    const wchar_t* path;
    const wchar_t* folder;
};

// The folder of a file is where the copy makes its temporary file and what a failure looks for,
// so that a root must keep its separator ("C:" alone is the drive's current folder).
TEST(PathsWindows, folderOfAFileIsTheFolderThatHoldsIt) {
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
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderOf(path), folder);
}

TEST(PathsWindows, aNameInAFolderHasOneSeparatorBetweenThem) {
    EXPECT_EQ(PathIn(L"C:\\Games\\UO", L"uo.exe"), L"C:\\Games\\UO\\uo.exe");
    EXPECT_EQ(PathIn(L"C:\\", L"uo.exe"), L"C:\\uo.exe");
    EXPECT_EQ(PathIn(L"\\\\server\\share\\", L"uo.exe"), L"\\\\server\\share\\uo.exe");
}

} // namespace
} // namespace quorvale
