// The destination as a plain overwrite meets it on Windows: a file that another program holds
// without sharing it, or that is read-only, is refused, and the failure names that file.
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

// What a plain overwrite refuses is refused, and the failure names the file that refused, as the
// caller named it: a Save onto a backup that is held or read-only is named by the backup.
TEST_F(DestinationWindowsTest, aHeldOrReadOnlyFileIsRefusedAndNamedAsTheFileAtFault) {
    WriteFile("source", "new");
    WriteFile("in-use", "old");
    WriteFile("locked-source", "locked");
    WriteFile("read-only", "old");
    ::SetFileAttributesW(L"read-only", FILE_ATTRIBUTE_READONLY);
    const auto before = Snapshot();
    {
        // The game holds its files while it runs: others may read them, no one may replace them.
        const test::HeldFile inUse("in-use", FILE_SHARE_READ);
        const test::HeldFile locked("locked-source", 0);
        ASSERT_TRUE(inUse.held() && locked.held());
        struct Case {
            const char* source;
            const char* destination;
            const char* atFault;
            const char* description;
        };
        const Case cases[] = {
            {"source", "in-use", "in-use", "Permission denied (Sharing violation: \"in-use\")"},
            {"locked-source", "copy", "locked-source",
             "Permission denied (Sharing violation: \"locked-source\")"},
            {"source", "read-only", "read-only", "Permission denied (Access denied)"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
            try {
                CopyFile(c.source, c.destination);
                ADD_FAILURE() << "the copy must be refused";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.number(), kPermissionDenied);
                EXPECT_EQ(failure.description(), c.description);
                EXPECT_EQ(failure.file(), c.atFault);
            }
        }
    }
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace quorvale
