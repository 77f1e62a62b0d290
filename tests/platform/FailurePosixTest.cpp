// The failure numbers and words of POSIX system errors, and of a copy's failure from what is on
// disk.
#include "platform/FailurePosix.h"

#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesPosix.h"
#include "tests/support/SystemCallFaults.h"
#include "tests/support/TestFolder.h"

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::Snapshot;
using test::WriteFile;

class FailurePosixTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// Sets the locale of this process, LC_ALL, for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
        : saved_(std::setlocale(LC_ALL, nullptr)) {     // NOLINT(concurrency-mt-unsafe)
        set_ = std::setlocale(LC_ALL, name) != nullptr; // NOLINT(concurrency-mt-unsafe)
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() {
        if (std::setlocale(LC_ALL, saved_.c_str()) == nullptr) // NOLINT(concurrency-mt-unsafe)
            ADD_FAILURE() << "the locale " << saved_ << " cannot be set again";
    }

    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_ = false;
};

// Each system error that a copy may meet, numbered and worded as the report gives it: a full
// disk, an exceeded quota and the file-size limit alike, as the player has no more room in each.
TEST_F(FailurePosixTest, systemErrorsAreNumberedAndWordedAsTheReportGivesThem) {
    struct Case {
        int error;
        int number;
        const char* description;
    };
    const Case cases[] = {
        {ENOSPC, kDiskFull, "Disk full (No space left on device)"},
        {EDQUOT, kDiskFull, "Disk full (Disk quota exceeded)"},
        {EFBIG, kDiskFull, "Disk full (File too large)"},
        {EACCES, kPermissionDenied, "Permission denied"},
        {EPERM, kPermissionDenied, "Permission denied (Operation not permitted)"},
        {EROFS, kPermissionDenied, "Permission denied (Read-only file system)"},
        {ETXTBSY, kPermissionDenied, "Permission denied (Text file busy)"},
        {EIO, kDeviceIoError, "Device I/O error (Input/output error)"},
        {ENAMETOOLONG, kPathFileAccessError, "Path/File access error (File name too long)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(test::FailureOf([&] { RaiseError(c.error); }), c.number);
        EXPECT_EQ(test::FailureDescriptionOf([&] { RaiseError(c.error); }), c.description);
    }
}

TEST_F(FailurePosixTest, theSystemsWordingReadsTheSameInEveryLocale) {
    // A German locale in Latin-1 of its own, where the system words EINVAL with an "ü".
    const fs::path locales = folder.path() / "locales";
    fs::create_directory(locales);
    if (RunProgram({"localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                    (locales / "de_DE.ISO-8859-1").string()})
            .status != 0)
        GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
    const test::ScopedEnvironment localePath("LOCPATH", locales.string());
    const ScopedLocale latin1("de_DE.ISO-8859-1");
    if (!latin1.set() || std::generic_category().message(EINVAL) == "Invalid argument")
        GTEST_SKIP() << "the system has no German wording of its errors";
    WriteFile("source", "bytes");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);

    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("source", "pipe"); }),
              "Path/File access error (Invalid argument)");
}

// A game file or a backup that is a link into a folder that is gone (an unplugged USB stick): the
// copy fails and says why, and asks nothing about the backup folder, which is there.
TEST_F(FailurePosixTest, aFileLinkedIntoAMissingFolderIsAFailedCopyThatSaysWhy) {
    fs::create_directory("Quorvale");
    WriteFile("uo.cfg", "game");
    WriteFile("Quorvale/character1uo.cfg", "backup");
    fs::create_symlink("usb-stick/macros.txt", "macros.txt");
    fs::create_symlink("../usb-stick/character1macros.txt", "Quorvale/character1macros.txt");
    const auto before = Snapshot();
    const std::pair<const char*, const char*> copies[] = {
        {"macros.txt", "Quorvale/character2macros.txt"}, // a Save from the linked game file
        {"uo.cfg", "Quorvale/character1macros.txt"},     // a Save into the linked backup
        {"Quorvale/character1macros.txt", "uo.cfg"},     // a Restore from the linked backup
        {"Quorvale/character1uo.cfg", "macros.txt"},     // a Restore into the linked game file
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(std::string(copy.first) + " to " + copy.second);
        EXPECT_EQ(test::FailureDescriptionOf([&] { CopyFile(copy.first, copy.second); }),
                  "Path/File access error (No such file or directory)");
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace quorvale
