// What only Windows has in the file services: files that other programs hold open with the sharing
// they choose or for a moment, the system's words in the language of Windows, names that reach the
// system as UTF-16, paths beyond MAX_PATH, and a copy killed in the middle. The contract that both
// systems keep is tested in FileServicesTest.cpp.
#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ThisProgramWindows.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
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

// Waits, up to a minute, until `done` holds; gives whether it did.
bool Eventually(const std::function<bool()>& done) {
    for (int waited = 0; waited < 60'000; waited += 10) {
        if (done())
            return true;
        ::Sleep(10);
    }
    return done();
}

// A program built beside the tests, started with `arguments` in the current folder and killed
// at the end of the object's life if it still runs.
class StartedProgram {
public:
    StartedProgram(const char* program, const std::wstring& arguments) {
        std::wstring commandLine =
            L"\"" + (test::ThisProgram().parent_path() / program).wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &startup, &process_) != 0;
        if (started_)
            ::CloseHandle(process_.hThread);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (!started_)
            return;
        kill();
        ::CloseHandle(process_.hProcess);
    }

    bool started() const { return started_; }
    bool running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    // Ends the program at once, as the task manager or a shutdown does, and waits for its end.
    void kill() {
        if (running())
            ::TerminateProcess(process_.hProcess, 1);
        ::WaitForSingleObject(process_.hProcess, INFINITE);
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// The names in `folder`, but "." and "..".
std::set<std::wstring> NamesIn(const fs::path& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// A file that another program holds open, letting others do only what `sharing` allows.
class HeldFile {
public:
    HeldFile(const fs::path& path, DWORD sharing)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() {
        if (held())
            ::CloseHandle(handle_);
    }

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class FileServicesWindowsTest : public testing::Test {
protected:
    test::TestFolder folder;
};

TEST_F(FileServicesWindowsTest, aFileThatAnotherProgramHoldsWithoutSharingItIsRefused) {
    WriteFile("source", "new");
    WriteFile("in-use", "old");
    WriteFile("locked-source", "locked");
    const auto before = Snapshot();
    {
        // The game holds its files while it runs: others may read them, no one may replace them.
        const HeldFile inUse("in-use", FILE_SHARE_READ);
        const HeldFile locked("locked-source", 0);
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

// The game, or any program, holding the game file open while it is restored: the copy does what a
// plain overwrite does (the C library's, which shares reading and writing), with every sharing
// the holder may choose. Where the holder lets others write but not rename, the file is written
// in place.
TEST_F(FileServicesWindowsTest, aRestoreOverAFileHeldOpenDoesWhatAPlainOverwriteDoes) {
    fs::create_directory("Quorvale");
    WriteFile("Quorvale\\character1uo.cfg", "new");
    int overwritten = 0;
    for (DWORD sharing = 0; sharing <= (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
         ++sharing) {
        SCOPED_TRACE(testing::Message() << "sharing " << sharing);
        WriteFile("uo.cfg", "old");
        WriteFile("plain.cfg", "old");
        bool plainOverwrite = false;
        int failure = 0;
        {
            const HeldFile game("uo.cfg", sharing);
            const HeldFile twin("plain.cfg", sharing);
            ASSERT_TRUE(game.held() && twin.held());
            if (FILE* plain = ::_wfopen(L"plain.cfg", L"wb")) {
                plainOverwrite = std::fputs("new", plain) >= 0;
                plainOverwrite = std::fclose(plain) == 0 && plainOverwrite;
            }
            failure = test::CopyFailure("Quorvale\\character1uo.cfg", "uo.cfg");
        }
        EXPECT_EQ(failure, plainOverwrite ? 0 : kPermissionDenied);
        EXPECT_EQ(ReadFile("uo.cfg"), plainOverwrite ? "new" : "old");
        overwritten += plainOverwrite ? 1 : 0;
    }
    EXPECT_EQ(overwritten, 4) << "every sharing that lets others write";
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"Quorvale/", ""},
                                                              {"Quorvale/character1uo.cfg", "new"},
                                                              {"plain.cfg", "new"},
                                                              {"uo.cfg", "new"}}));
}

// A virus scanner, indexer or sync client opens each new file in the backup folder for 200 ms.
TEST_F(FileServicesWindowsTest, savesSucceedWhileAnotherProgramHoldsEachNewFileForAMoment) {
    const std::vector<std::string> files = {"uo.cfg", "macros.txt", "desktop.uo3", "skillgrp.mul"};
    MakeFolder("Quorvale");
    const StartedProgram scanner("scanner_standin.exe",
                                 L"\"" + fs::absolute("Quorvale").wstring() + L"\" \"" +
                                     fs::absolute("scanner.log").wstring() + L"\"");
    ASSERT_TRUE(scanner.started());
    ASSERT_TRUE(Eventually([] { return fs::exists("scanner.log"); }));

    std::map<std::string, std::string> backups = {{"", ""}};
    for (int save = 1; save <= 3; ++save) {
        for (const std::string& file : files) {
            SCOPED_TRACE(testing::Message() << "save " << save << " of " << file);
            const std::string bytes = "save " + std::to_string(save) + " of " + file;
            WriteFile(file, bytes);
            EXPECT_EQ(
                test::FailureDescriptionOf([&] { CopyFile(file, "Quorvale\\character1" + file); }),
                "");
            backups["character1" + file] = bytes;
        }
    }

    backups.erase("");
    EXPECT_EQ(Snapshot("Quorvale"), backups);
    EXPECT_TRUE(Eventually([] {
        return ReadFile("scanner.log").find("held") != std::string::npos;
    })) << "the stand-in held no file";
}

TEST_F(FileServicesWindowsTest, aKilledRestoreLeavesNoFile) {
    MakeFolder("Quorvale");
    WriteFile("Quorvale\\character1uo.cfg", test::Bytes(std::size_t{256} << 20, 3));
    WriteFile("uo.cfg", "old");
    const std::set<std::wstring> names = NamesIn(".");

    StartedProgram copy("file_services_tool.exe", L"copy Quorvale\\character1uo.cfg uo.cfg");
    ASSERT_TRUE(copy.started());
    const bool copying = Eventually([&] { return NamesIn(".") != names || !copy.running(); });
    if (!copy.running())
        GTEST_SKIP() << "the copy ended before it could be killed";
    ASSERT_TRUE(copying);
    copy.kill();

    EXPECT_EQ(NamesIn("."), names);
    EXPECT_EQ(ReadFile("uo.cfg"), "old");
}

// A game folder deep enough that its backups' paths pass MAX_PATH, 260 characters.
TEST_F(FileServicesWindowsTest, aGameFolderBeyondMaxPathIsSavedAndRestored) {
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
    EXPECT_EQ(NamesIn(unlimited.parent_path()), std::set<std::wstring>{L"character10uo.cfg"});
}

// The system's reason comes in the language of Windows, as UTF-8 like every other text of the
// program. The words are wine's (the tests run under wine), in the language it takes from LC_ALL;
// QUORVALE_TEST_LANGUAGE names the language that the run is meant to have.
TEST_F(FileServicesWindowsTest, failuresAreWordedInTheLanguageOfWindows) {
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
    const HeldFile game("uo.cfg", 0);
    ASSERT_TRUE(game.held());
    EXPECT_EQ(test::FailureDescriptionOf([] { CopyFile("uo.cfg", "copy"); }), wording->held);
}

TEST_F(FileServicesWindowsTest, pathsInUtf8ReachWindowsAsTheirCharacters) {
    WriteFile(fs::path(L"Zo\u00eb \u2603.cfg"), "bytes");
    fs::create_directory(fs::path(L"Sauvegard\u00e9"));

    CopyFile("Zoë ☃.cfg", "Sauvegardé\\Zoë ☃.cfg");

    EXPECT_EQ(ReadFile(fs::path(L"Sauvegard\u00e9\\Zo\u00eb \u2603.cfg")), "bytes");
}

} // namespace
} // namespace quorvale
