// The failures of the Windows file services worded in the language of Windows, as UTF-8 like every
// other text of the program.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/FileServicesFixturesWindows.h"
#include "tests/support/ScopedEnvironment.h"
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

class FailureWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

// The system's reason comes in the language of Windows, as UTF-8 like every other text of the
// program. The words are wine's (the tests run under wine), in the language it takes from LC_ALL;
// QUORVALE_TEST_LANGUAGE names the language that the run is meant to have.
TEST_F(FailureWindowsTest, failuresAreWordedInTheLanguageOfWindows) {
    struct Wording {
        const char* language;
        LANGID id;
        const char* readOnly;
        const char* inTheWay;
        const char* held;
    };
    const Wording wordings[] = {
        {"en_US", 0x0409, "Permission denied (Access denied)",
         "Path/File access error (File already exists)",
         "Permission denied (Sharing violation: \"uo.cfg\")"},
        {"fr_FR", 0x040c, "Permission denied (Acc\u00e8s refus\u00e9)",
         "Path/File access error (Le fichier existe d\u00e9j\u00e0)",
         "Permission denied (Violation de partage: \"uo.cfg\")"},
        {"de_DE", 0x0407, "Permission denied (Zugriff verweigert)",
         "Path/File access error (Datei existiert bereits)",
         "Permission denied (Freigabeverletzung: \"uo.cfg\")"},
    };
    const std::string meant = test::ReadVariable("QUORVALE_TEST_LANGUAGE").value_or("en_US");
    const LANGID language = ::GetUserDefaultUILanguage();
    const Wording* wording = nullptr;
    for (const Wording& candidate : wordings)
        if (candidate.language == meant)
            wording = &candidate;
    ASSERT_NE(wording, nullptr) << "no wording known for " << meant;
    if (meant == "en_US" && language != wording->id)
        GTEST_SKIP() << "this Windows speaks language " << language << ", not English";
    ASSERT_EQ(language, wording->id) << "wine did not take " << meant << " from LC_ALL";

    WriteFile("uo.cfg", "game");
    fs::create_directory("Quorvale");
    WriteFile("Quorvale\\character1uo.cfg", "read-only backup");
    ::SetFileAttributesW(L"Quorvale\\character1uo.cfg", FILE_ATTRIBUTE_READONLY);
    WriteFile("in-the-way", "a file named as the backup folder");

    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("uo.cfg", "Quorvale\\character1uo.cfg"); }),
              wording->readOnly);
    EXPECT_EQ(test::FailureDescriptionOf([] { MakeFolder("in-the-way"); }), wording->inTheWay);
    const test::HeldFile game("uo.cfg", 0);
    ASSERT_TRUE(game.held());
    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("uo.cfg", "copy"); }), wording->held);
}

} // namespace
} // namespace quorvale
