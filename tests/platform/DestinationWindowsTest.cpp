// The destination as a plain overwrite meets it on Windows: a file that another program holds
// without sharing it is refused, and the reason names the file held.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/TestFolder.h"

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

class DestinationWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(DestinationWindowsTest, aFileThatAnotherProgramHoldsWithoutSharingItIsRefused) {
    WriteFile("source", "new");
    WriteFile("in-use", "old");
    WriteFile("locked-source", "locked");
    const auto before = Snapshot();
    {
        // The game holds its files while it runs: others may read them, no one may replace them.
        const test::HeldFile inUse("in-use", FILE_SHARE_READ);
        const test::HeldFile locked("locked-source", 0);
        ASSERT_TRUE(inUse.held() && locked.held());
        EXPECT_EQ(test::CopyFailure("source", "in-use"), kPermissionDenied);
        EXPECT_EQ(test::CopyFailure("locked-source", "copy"), kPermissionDenied);
        // The reason names the file that was held, whichever of the two it was.
        EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("source", "in-use"); }),
                  "Permission denied (Sharing violation: \"in-use\")");
        EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("locked-source", "copy"); }),
                  "Permission denied (Sharing violation: \"locked-source\")");
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace quorvale
