// The file of a copy's new contents on POSIX systems: nothing of it is left whatever ends the
// program, and its name fits beside a destination of any name.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class TemporaryFilePosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// The program ended by a signal in the middle of a copy (the signal comes by strace at the copy's
// third write): nothing is left beside the destination, which keeps its old contents. Where the
// file system offers anonymous files even SIGKILL leaves nothing; on FAT, which offers none, the
// hidden temporary file goes before TERM, HUP or INT end the program.
TEST_F(TemporaryFilePosixTest, aCopyEndedByASignalLeavesNoFileBehind) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", test::Bytes(std::size_t{1} << 20, 3));
    const auto endedAtTheThirdWrite = [](const std::string& signal) {
        return test::Injecting({"copy_file_range:error=EXDEV", "sendfile:error=EINVAL",
                                "write:signal=" + signal + ":when=3"});
    };
    const int anonymous = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (anonymous >= 0) {
        ::close(anonymous);
        WriteFile("uo.cfg", "old");
        const auto before = Snapshot();
        for (const char* destination : {"uo.cfg", "macros.txt"}) {
            SCOPED_TRACE(destination);
            EXPECT_EQ(
                test::RunFileServices(endedAtTheThirdWrite("KILL"), {"copy", "source", destination})
                    .status,
                128 + SIGKILL);
        }
        EXPECT_EQ(Snapshot(), before);
    } else {
        ADD_FAILURE() << "the test folder's file system offers no anonymous file (O_TMPFILE)";
    }

    test::FatDisk fat("fat", std::size_t{4} << 20);
    if (!fat.mounted())
        GTEST_SKIP() << fat.whyNot();
    WriteFile("fat/uo.cfg", "old");
    const std::pair<const char*, int> signals[] = {
        {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};
    for (const auto& [name, number] : signals) {
        for (const char* destination : {"fat/uo.cfg", "fat/macros.txt"}) {
            SCOPED_TRACE(std::string(name) + " copying to " + destination);
            EXPECT_EQ(
                test::RunFileServices(endedAtTheThirdWrite(name), {"copy", "source", destination})
                    .status,
                128 + number);
            EXPECT_EQ(Snapshot("fat"), (test::Files{{"uo.cfg", "old"}}));
        }
    }
}

TEST_F(TemporaryFilePosixTest, destinationOfTheLongestNameAllowedIsCopied) {
    const long longest = ::pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(longest, 0);
    const std::string replaced(static_cast<std::size_t>(longest), 'r');
    const std::string fresh(static_cast<std::size_t>(longest), 'f');
    WriteFile("source", "new");
    WriteFile(replaced, "old");

    EXPECT_EQ(test::CopyFailure("source", replaced), 0);
    EXPECT_EQ(test::CopyFailure("source", fresh), 0);

    EXPECT_EQ(Snapshot(), (test::Files{{fresh, "new"}, {replaced, "new"}, {"source", "new"}}));
}

} // namespace
} // namespace quorvale
