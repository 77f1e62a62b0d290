// The failures of the Windows file services worded in the language of Windows, as UTF-8 like every
// other text of the program.
#include "platform/FailureWindows.h"

#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "platform/Process.h"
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
// program, with its inserts filled and its full stop trimmed. The words are wine's (the tests run
// under wine), in the language it takes from LC_ALL; QUORVALE_TEST_LANGUAGE names the language
// that the run is meant to have.
TEST_F(FailureWindowsTest, failuresAreWordedInTheLanguageOfWindows) {
    struct Wording {
        const char* language;
        LANGID id;
        const char* readOnly;
        const char* inTheWay;
        const char* held;
        const char* noProgram;
    };
    const Wording wordings[] = {
        {"en_US", 0x0409, "Permission denied (Access denied)",
         "Path/File access error (File already exists)",
         "Permission denied (Sharing violation: \"uo.cfg\")",
         "Path/File access error (Bad EXE format for uo.exe)"},
        {"fr_FR", 0x040c, "Permission denied (Acc\u00e8s refus\u00e9)",
         "Path/File access error (Le fichier existe d\u00e9j\u00e0)",
         "Permission denied (Violation de partage: \"uo.cfg\")",
         "Path/File access error (Mauvais format EXE pour uo.exe)"},
        {"de_DE", 0x0407, "Permission denied (Zugriff verweigert)",
         "Path/File access error (Datei existiert bereits)",
         "Permission denied (Freigabeverletzung: \"uo.cfg\")",
         "Path/File access error (Fehlerhaftes EXE-Format f\u00fcr uo.exe)"},
        // The sentence ends in "\u3002", the ideographic full stop.
        {"ja_JP", 0x0411,
         "Permission denied (\u30a2\u30af\u30bb\u30b9\u304c\u62d2\u5426\u3055\u308c\u307e"
         "\u3057\u305f)",
         "Path/File access error (\u30d5\u30a1\u30a4\u30eb\u306f\u3059\u3067\u306b\u5b58"
         "\u5728\u3057\u307e\u3059)",
         "Permission denied (\u5171\u6709\u9055\u53cd\u3067\u3059: \"uo.cfg\")",
         "Path/File access error (uo.exe \u306e EXE \u30d5\u30a9\u30fc\u30de\u30c3\u30c8"
         "\u304c\u4e0d\u6b63\u3067\u3059)"},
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
    // Its text names the program that is no program: "Bad EXE format for %1."
    WriteFile("uo.exe", "a text file, not a program");

    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("uo.cfg", "Quorvale\\character1uo.cfg"); }),
              wording->readOnly);
    EXPECT_EQ(test::FailureDescriptionOf([] { MakeFolder("in-the-way"); }), wording->inTheWay);
    EXPECT_EQ(test::FailureDescriptionOf([] { StartProgram("uo.exe", ShowMode::NoActivate); }),
              wording->noProgram);
    const test::HeldFile game("uo.cfg", 0);
    ASSERT_TRUE(game.held());
    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("uo.cfg", "copy"); }), wording->held);
}

// What the system's texts may hold, read as a reason: inserts filled with the file's name where
// they stand for it and removed elsewhere, line ends as spaces, and the closing full stop of
// every script trimmed.
TEST_F(FailureWindowsTest, aSystemTextReadsAsAReasonInEveryScript) {
    struct Case {
        const wchar_t* text;
        const char* reason;
    };
    const Case
        cases[] =
            {
                {L"Bad EXE format for %1.\r\n", "Bad EXE format for uo.exe"},
                {L"%1 is not a valid Win32 application.\r\n",
                 "uo.exe is not a valid Win32 application"},
                {L"%1!s! cannot be opened%2, not now.%0 Unseen.",
                 "uo.exe cannot be opened, not now"},
                {L"First line.%nSecond line%%.\r\n", "First line. Second line%"},
                {L"\u5171\u6709\u9055\u53cd\u3067\u3059\u3002\r\n",
                 "\u5171\u6709\u9055\u53cd\u3067\u3059"},                        // Japanese
                {L"\u62d2\u7edd\u8bbf\u95ee\u3002", "\u62d2\u7edd\u8bbf\u95ee"}, // Chinese
                {L"\u30a2\u30af\u30bb\u30b9\uff0e", "\u30a2\u30af\u30bb\u30b9"}, // full-width stop
                {
                    L"\u092a\u0939\u0941\u0901\u091a "
                    L"\u0905\u0938\u094d\u0935\u0940\u0915\u0943\u0924\u0964",
                    "\u092a\u0939\u0941\u0901\u091a "
                    "\u0905\u0938\u094d\u0935\u0940\u0915\u0943\u0924"}, // Hindi
                {L"\u0631\u0633\u0627\u0626\u06cc \u0645\u0633\u062a\u0631\u062f\u06d4",
                 "\u0631\u0633\u0627\u0626\u06cc \u0645\u0633\u062a\u0631\u062f"}, // Urdu
                {L"\u0544\u0578\u0582\u057f\u0584\u0589",
                 "\u0544\u0578\u0582\u057f\u0584"}, // Armenian
            };
    for (const Case& c : cases)
        EXPECT_EQ(AsReason(c.text, "uo.exe"), c.reason);
}

} // namespace
} // namespace quorvale
