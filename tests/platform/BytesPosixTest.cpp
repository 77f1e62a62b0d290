// Moving a copy's bytes on POSIX systems: to the real end of a source whatever size it reports,
// holes filled, and a failure instead of an endless loop where a file system takes nothing.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

class BytesPosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(BytesPosixTest, copyGoesOnToTheRealEndOfASourceThatReportsTooSmallASize) {
    // Files on procfs report a size of 0 and hold text.
    for (const char* reportsNothing : {"/proc/version", "/proc/filesystems"}) {
        SCOPED_TRACE(reportsNothing);
        fs::remove("copy");
        EXPECT_EQ(test::CopyFailure(reportsNothing, "copy"), 0);
        EXPECT_EQ(ReadFile("copy"), test::ReadToItsEnd(reportsNothing));
        EXPECT_FALSE(ReadFile("copy").empty());
    }

    // The kernel's copy stopped where a stale size would stop it, by strace on a real run.
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    const std::string bytes = test::Bytes((3 << 20) + 7, 5);
    WriteFile("source", bytes);
    fs::remove("copy");
    const std::vector<std::string> stops[] = {
        {"copy_file_range:retval=0"},                             // as for a size of 0
        {"copy_file_range:error=EXDEV", "sendfile:retval=0"},     // the fallback stops as soon
        {"copy_file_range:error=EXDEV", "sendfile:error=EINVAL"}, // neither is offered
    };
    for (const std::vector<std::string>& stop : stops) {
        SCOPED_TRACE(stop.back());
        WriteFile("copy", "old");
        EXPECT_EQ(test::RunFileServices(test::Injecting(stop), {"copy", "source", "copy"}).status,
                  0);
        EXPECT_EQ(ReadFile("copy"), bytes);
    }
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

// A file system whose writes return 0 (a failing FUSE or network file system): the copy stops with
// a failure at once, as cp does, instead of trying for ever, and nothing is changed.
TEST_F(BytesPosixTest, aFileSystemWhoseWritesTakeNothingFailsTheCopyAsADeviceError) {
    test::FuseDisk disk("fuse", {"--writes", "zero"});
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    WriteFile("source", "new\n");
    for (const char* destination : {"fuse/uo.cfg", "fuse/macros.txt"}) {
        SCOPED_TRACE(destination);
        // In a process of its own with a time limit, so that a copy that never ends fails the
        // test instead of holding it.
        const ProgramRun run =
            test::RunFileServices({"timeout", "60"}, {"copy", "source", destination});
        EXPECT_EQ(run.status, kDeviceIoError);
        EXPECT_EQ(run.output, "Device I/O error (Input/output error)\n");
    }
    EXPECT_EQ(Snapshot("fuse"), (test::Files{{"uo.cfg", "old\n"}}));
}

// A file system that takes only a few bytes of each write and says so (a FUSE or network file
// system under load may): every byte is written all the same, by the kernel's copy and by plain
// writes (the kernel's copy refused by strace on a real run).
TEST_F(BytesPosixTest, aFileSystemThatTakesPartOfEachWriteGetsEveryByte) {
    test::FuseDisk disk("fuse", {"--writes", "short"});
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string bytes = test::Bytes(100 * test::kKiB + 3, 6);
    WriteFile("source", bytes);
    std::vector<std::vector<std::string>> ways = {{"timeout", "120"}};
    if (test::CannotInjectReason().empty()) {
        std::vector<std::string> plainWrites = {"timeout", "120"};
        for (const std::string& part :
             test::Injecting({"copy_file_range:error=EXDEV", "sendfile:error=EINVAL"}))
            plainWrites.push_back(part);
        ways.push_back(plainWrites);
    }
    for (const std::vector<std::string>& way : ways) {
        SCOPED_TRACE(way.size() > 2 ? "plain writes" : "the kernel's copy");
        for (const char* destination : {"fuse/uo.cfg", "fuse/macros.txt"}) {
            SCOPED_TRACE(destination);
            EXPECT_EQ(test::RunFileServices(way, {"copy", "source", destination}).status, 0);
            const std::string copied = ReadFile(destination);
            EXPECT_EQ(copied.size(), bytes.size());
            EXPECT_TRUE(copied == bytes) << "the bytes differ";
        }
    }
    EXPECT_EQ(Snapshot("fuse").size(), 2U) << "no temporary file may be left";
}

// Writes that make no progress, and calls that are interrupted or told to try again every time,
// by strace on a real run: each is tried a few times, then the copy is a failure. (The writes go
// well again after the first 64, so that the tool can print its failure; the FUSE case above shows
// the wording.)
TEST_F(BytesPosixTest, aCopyThatNeverMovesOnIsADeviceErrorInsteadOfAnEndlessLoop) {
    if (const std::string why = test::CannotInjectReason(); !why.empty())
        GTEST_SKIP() << why;
    WriteFile("source", test::Bytes(256 * test::kKiB, 4));
    WriteFile("uo.cfg", "old");
    std::vector<std::vector<std::string>> stalls = {{"copy_file_range:error=EINTR"}};
#ifndef __SANITIZE_ADDRESS__
    // The sanitizers probe memory with writes of their own, which would take these injections.
    stalls.push_back(
        {"copy_file_range:error=EXDEV", "sendfile:retval=0", "write:retval=0:when=1..64"});
    stalls.push_back(
        {"copy_file_range:error=EXDEV", "sendfile:error=EINVAL", "write:error=EAGAIN:when=1..64"});
#endif
    for (const std::vector<std::string>& stall : stalls) {
        SCOPED_TRACE(stall.back());
        std::vector<std::string> limited = {"timeout", "60"};
        for (const std::string& part : test::Injecting(stall))
            limited.push_back(part);
        EXPECT_EQ(test::RunFileServices(limited, {"copy", "source", "uo.cfg"}).status,
                  kDeviceIoError);
    }
    EXPECT_EQ(ReadFile("uo.cfg"), "old");
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

TEST_F(BytesPosixTest, writePastTheFileSizeLimitIsReportedLikeAFullDisk) {
    WriteFile("big", test::Bytes(256 * test::kKiB, 2));
    WriteFile("copy", "old");

    const ProgramRun run = test::RunFileServices(
        {"prlimit", "--fsize=" + std::to_string(64 * test::kKiB)}, {"copy", "big", "copy"});

    EXPECT_EQ(run.status, kDiskFull) << "128 and more is the number of the signal that ended it";
    EXPECT_EQ(run.output, "Disk full (File too large)\n");
    EXPECT_EQ(ReadFile("copy"), "old");
    EXPECT_EQ(Snapshot().size(), 2U) << "no temporary file may be left";
}

TEST_F(BytesPosixTest, aSparseSourceBecomesAFullCopy) {
    constexpr off_t kHole = off_t{4} << 20;
    const int file = ::open("sparse", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const ssize_t written = ::pwrite(file, "end", 3, kHole);
    ::close(file);
    ASSERT_EQ(written, 3);
    struct stat sparse {};
    ::stat("sparse", &sparse);
    if (sparse.st_blocks * 512 >= sparse.st_size)
        GTEST_SKIP() << "this file system keeps no holes";

    CopyFile("sparse", "copy");

    EXPECT_EQ(ReadFile("copy"), ReadFile("sparse"));
    struct stat copy {};
    ::stat("copy", &copy);
    EXPECT_GE(copy.st_blocks * 512, copy.st_size);
}

} // namespace
} // namespace quorvale
