#include "store/TransferSlot.h"

#include "platform/Failure.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;
using Events = std::vector<std::string>;

const std::string kSeparator(1, kPathSeparator);

// Thrown in place of ending the program, so that a test sees where the transfer stopped.

// Makes the real copies in the current folder and records every call in order, with answers to
// the question set beforehand and chosen copies failing with chosen numbers. `whileAsking` runs
// while the question is open, standing for what happens meanwhile outside the program.
class RecordingServices : public TransferServices {
public:
    std::deque<int> answers;
    std::map<std::string, int> failingSources;
    std::function<void()> whileAsking = [] {};
    Events events;
    std::vector<std::string> warnings;

    void copyFile(const std::string& source, const std::string& destination) override {
        events.push_back("copy " + source + " > " + destination);
        if (const auto failing = failingSources.find(source); failing != failingSources.end())
            throw Failure(failing->second, "chosen by the test");
        TransferServices::copyFile(source, destination);
    }
    void makeFolder(const std::string& path) override {
        events.push_back("make " + path);
        TransferServices::makeFolder(path);
    }
    void pause() override {
        events.emplace_back("pause");
        TransferServices::pause();
    }
    int askUser(const std::string& prompt, int style, const std::string& title) override {
        EXPECT_EQ(prompt, kMissingFolderPrompt);
        EXPECT_EQ(style, kAskStyleOkCancelCritical);
        EXPECT_EQ(title, kMissingFolderTitle);
        events.emplace_back("ask");
        whileAsking();
        if (answers.empty())
            ADD_FAILURE() << "an unexpected question";
        const int answer = answers.empty() ? kAnswerCancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    void setProgress(float value) override {
        events.push_back("bar " + std::to_string(static_cast<int>(value)));
    }
    void warn(const std::string& message, const std::string& title) override {
        EXPECT_EQ(title, "Quorvale");
        events.emplace_back("warn");
        warnings.push_back(message);
    }
    [[noreturn]] void endProgram() override {
        events.emplace_back("end");
        throw test::ProgramEnded();
    }
};

std::string Backup(int slot, const std::string& gameFile) {
    return "Quorvale" + kSeparator + "character" + std::to_string(slot) + gameFile;
}

std::string Copy(const std::string& source, const std::string& destination) {
    return "copy " + source + " > " + destination;
}

// The calls of a transfer in which nothing asks a question: each copy, its step and its pause.
Events UninterruptedTransfer(const std::vector<std::string>& copies) {
    Events events = {"bar 0"};
    for (std::size_t k = 0; k < copies.size(); ++k) {
        events.push_back(copies[k]);
        events.push_back("bar " + std::to_string(25 * (k + 1)));
        events.emplace_back("pause");
    }
    events.emplace_back("bar 0");
    return events;
}

// The four copies of a slot in transfer order, as the recorder writes them.
std::vector<std::string> Copies(int slot, const std::string& desktopFile,
                                TransferDirection direction) {
    std::vector<std::string> copies;
    for (const std::string file : {"uo.cfg", "macros.txt", desktopFile.c_str(), "skillgrp.mul"})
        copies.push_back(direction == TransferDirection::Save ? Copy(file, Backup(slot, file))
                                                              : Copy(Backup(slot, file), file));
    return copies;
}

class TransferSlotTest : public testing::Test {
protected:
    void writeGameFiles(unsigned seed) {
        for (const std::string& file : test::GameFiles())
            WriteFile(file, test::Bytes(1000 + seed, seed) + file);
    }
    void transfer(int slot, TransferDirection direction) {
        TransferSlot(CharacterSlot(slot), direction, services);
    }

    test::TestFolder folder;
    RecordingServices services;
};

TEST_F(TransferSlotTest, saveWithEverythingPresentCopiesFourFilesInOrderAndSaysNothing) {
    writeGameFiles(1);
    fs::create_directory("Quorvale");
    const auto game = Snapshot();

    transfer(4, TransferDirection::Save);

    EXPECT_EQ(services.events,
              UninterruptedTransfer(Copies(4, "desktop.uo4", TransferDirection::Save)));
    auto expected = game;
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo4", "skillgrp.mul"})
        expected["Quorvale/character4" + file] = game.at(file);
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(TransferSlotTest, saveWithoutBackupFolderAsksOnceAndOnOkCreatesItAndCopiesAgain) {
    writeGameFiles(2);
    services.answers = {kAnswerOk};

    transfer(1, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(1, "desktop.uo1", TransferDirection::Save));
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    EXPECT_EQ(services.events, expected);
    EXPECT_EQ(ReadFile(Backup(1, "skillgrp.mul")), ReadFile("skillgrp.mul"));
    EXPECT_TRUE(services.warnings.empty());
}

TEST_F(TransferSlotTest, saveWithoutBackupFolderEndsTheProgramOnCancelAndWritesNothing) {
    writeGameFiles(3);
    const auto before = Snapshot();
    services.answers = {kAnswerCancel};

    EXPECT_THROW(transfer(2, TransferDirection::Save), test::ProgramEnded);

    EXPECT_EQ(
        services.events,
        (Events{"bar 0", Copies(2, "desktop.uo2", TransferDirection::Save)[0], "ask", "end"}));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TransferSlotTest, restoreWithoutBackupFolderCreatesItThenPassesOverEveryMissingBackup) {
    writeGameFiles(4);
    const auto game = Snapshot();
    services.answers = {kAnswerOk};

    transfer(3, TransferDirection::Restore);

    auto expected = UninterruptedTransfer(Copies(3, "desktop.uo3", TransferDirection::Restore));
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    expected.emplace_back("warn");
    EXPECT_EQ(services.events, expected);
    auto withFolder = game;
    withFolder["Quorvale/"] = "";
    EXPECT_EQ(Snapshot(), withFolder);
    EXPECT_EQ(services.warnings.at(0), "Some files of Character 3 were not restored from their "
                                       "backups:\n\n"
                                       "\"uo.cfg\": File not found\n"
                                       "\"macros.txt\": File not found\n"
                                       "\"desktop.uo3\": File not found\n"
                                       "\"skillgrp.mul\": File not found");
}

TEST_F(TransferSlotTest, restoreOfNeverSavedSlot_changesNoGameFileAndNamesAllFour) {
    writeGameFiles(5);
    fs::create_directory("Quorvale");
    const auto before = Snapshot();

    transfer(10, TransferDirection::Restore);

    auto expected = UninterruptedTransfer(Copies(10, "desktop.uo5", TransferDirection::Restore));
    expected.emplace_back("warn");
    EXPECT_EQ(services.events, expected);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TransferSlotTest, saveWithOneGameFileMissingKeepsItsEarlierBackupAndNamesIt) {
    writeGameFiles(6);
    fs::create_directory("Quorvale");
    transfer(5, TransferDirection::Save);
    const std::string earlierMacros = ReadFile(Backup(5, "macros.txt"));
    writeGameFiles(7);
    fs::remove("macros.txt");
    services.events.clear();

    transfer(5, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(5, "desktop.uo5", TransferDirection::Save));
    expected.emplace_back("warn");
    EXPECT_EQ(services.events, expected);
    EXPECT_EQ(services.warnings.back(), "Some files of Character 5 were not saved:\n\n"
                                        "\"macros.txt\": File not found");
    EXPECT_EQ(ReadFile(Backup(5, "macros.txt")), earlierMacros);
    EXPECT_EQ(ReadFile(Backup(5, "uo.cfg")), ReadFile("uo.cfg"));
    EXPECT_EQ(ReadFile(Backup(5, "skillgrp.mul")), ReadFile("skillgrp.mul"));
}

TEST_F(TransferSlotTest, failureOnEveryCopyIsPassedOverAndEachIsNamedWithItsReason) {
    writeGameFiles(8);
    fs::create_directory("Quorvale");
    const auto before = Snapshot();
    services.failingSources = {{"uo.cfg", kPermissionDenied},
                               {"macros.txt", kDiskFull},
                               {"desktop.uo2", kDeviceIoError},
                               {"skillgrp.mul", kPathFileAccessError}};

    transfer(7, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(7, "desktop.uo2", TransferDirection::Save));
    expected.emplace_back("warn");
    EXPECT_EQ(services.events, expected);
    EXPECT_EQ(services.warnings.at(0), "Some files of Character 7 were not saved:\n\n"
                                       "\"uo.cfg\": Permission denied (chosen by the test)\n"
                                       "\"macros.txt\": Disk full (chosen by the test)\n"
                                       "\"desktop.uo2\": Device I/O error (chosen by the test)\n"
                                       "\"skillgrp.mul\": Path/File access error (chosen by the "
                                       "test)");
    EXPECT_EQ(Snapshot(), before);
}

// The copy is tried once more after the failure to make the folder, and still finds none.
TEST_F(TransferSlotTest, fileNamedQuorvaleInTheWayLeavesWithTheBarBackAtZero) {
    writeGameFiles(9);
    WriteFile("Quorvale", "not a folder");
    const auto before = Snapshot();
    services.answers = {kAnswerOk};

    try {
        transfer(8, TransferDirection::Save);
        ADD_FAILURE() << "the failure to create the folder must leave the transfer";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), kPathFileAccessError);
    }

    const std::string copy = Copies(8, "desktop.uo3", TransferDirection::Save)[0];
    EXPECT_EQ(services.events, (Events{"bar 0", copy, "ask", "make Quorvale", copy, "bar 0"}));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TransferSlotTest, theFailureThatLeavesATransferAlsoNamesTheCopiesPassedOverBeforeIt) {
    writeGameFiles(13);
    WriteFile("Quorvale", "not a folder");
    const auto before = Snapshot();
    services.failingSources = {{"uo.cfg", kPermissionDenied}};
    services.answers = {kAnswerOk};

    std::string description;
    try {
        transfer(5, TransferDirection::Save);
        ADD_FAILURE() << "the failure to create the folder must leave the transfer";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), kPathFileAccessError);
        description = failure.description();
    }

    const auto copies = Copies(5, "desktop.uo5", TransferDirection::Save);
    EXPECT_EQ(services.events, (Events{"bar 0", copies[0], "bar 25", "pause", copies[1], "ask",
                                       "make Quorvale", copies[1], "bar 0"}));
    EXPECT_TRUE(description.starts_with("Path/File access error")) << description;
    EXPECT_TRUE(description.ends_with("\n\nSome files of Character 5 were not saved:\n\n"
                                      "\"uo.cfg\": Permission denied (chosen by the test)"))
        << description;
    EXPECT_EQ(Snapshot(), before);
}

// Another copy of the program in the same game folder, asked at the same time, makes the folder
// while this one's question is open: on OK this one finds it made and goes on.
TEST_F(TransferSlotTest, aFolderMadeMeanwhileByAnotherCopyOfTheProgramIsAFolderMade) {
    writeGameFiles(14);
    services.answers = {kAnswerOk};
    services.whileAsking = [] { fs::create_directory("Quorvale"); };

    transfer(2, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(2, "desktop.uo2", TransferDirection::Save));
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    EXPECT_EQ(services.events, expected);
    EXPECT_TRUE(services.warnings.empty());
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo2", "skillgrp.mul"})
        EXPECT_EQ(ReadFile(Backup(2, file)), ReadFile(file));
}

#ifndef _WIN32
// The same with two real processes: both find no backup folder and ask, and only once both have
// asked do both answer OK, so that both try to make the folder and one of them finds it made.
TEST_F(TransferSlotTest, twoProgramsAskedAtOnceBothSaveTheirSlotsOnOk) {
    writeGameFiles(15);
    int asked[2][2];
    ASSERT_EQ(::pipe(asked[0]), 0);
    ASSERT_EQ(::pipe(asked[1]), 0);
    // Each tells through its own pipe that it has asked and waits on the other's, which a program
    // that ended early closes.
    const auto saveInAProcessOfItsOwn = [&](int slot, int self) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(asked[self][0]);
            ::close(asked[1 - self][1]);
            RecordingServices program;
            program.answers = {kAnswerOk};
            program.whileAsking = [&] {
                char sign = 'a';
                [[maybe_unused]] ssize_t done = ::write(asked[self][1], &sign, 1);
                done = ::read(asked[1 - self][0], &sign, 1);
            };
            const int failure = test::FailureOf(
                [&] { TransferSlot(CharacterSlot(slot), TransferDirection::Save, program); });
            ::_exit(failure != 0 ? failure : program.warnings.empty() ? 0 : 1);
        }
        return child;
    };
    const pid_t programs[] = {saveInAProcessOfItsOwn(2, 0), saveInAProcessOfItsOwn(3, 1)};
    for (const auto& pipe : asked) {
        ::close(pipe[0]);
        ::close(pipe[1]);
    }

    for (const pid_t program : programs) {
        int status = -1;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    for (const int slot : {2, 3})
        for (const std::string file : {"uo.cfg", "macros.txt", "skillgrp.mul"})
            EXPECT_EQ(ReadFile(Backup(slot, file)), ReadFile(file));
}

// The backup folder as a link into a USB stick that is not plugged in: it is there, so no
// question comes, and every copy through it fails and is named.
TEST_F(TransferSlotTest, aBackupFolderLinkedIntoAMissingMediumIsNoMissingFolder) {
    writeGameFiles(16);
    fs::create_symlink("unplugged-stick/Quorvale", "Quorvale");
    const auto before = Snapshot();

    transfer(4, TransferDirection::Save);
    transfer(4, TransferDirection::Restore);

    std::string named;
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo4", "skillgrp.mul"})
        named += "\n\"" + file + "\": Path/File access error (No such file or directory)";
    EXPECT_EQ(services.warnings,
              (std::vector<std::string>{
                  "Some files of Character 4 were not saved:\n" + named,
                  "Some files of Character 4 were not restored from their backups:\n" + named}));
    EXPECT_EQ(std::count(services.events.begin(), services.events.end(), "ask"), 0);
    EXPECT_EQ(Snapshot(), before);
}
#endif

TEST_F(TransferSlotTest, slotsOneAndSixShareTheGameDesktopFileButKeepTheirOwnBackups) {
    fs::create_directory("Quorvale");
    writeGameFiles(10);
    transfer(1, TransferDirection::Save);
    const auto afterSlot1 = Snapshot();
    writeGameFiles(11);
    transfer(6, TransferDirection::Save);
    const auto afterSlot6 = Snapshot();

    // Slot 6's save wrote its own four backups from the changed game files and nothing else.
    auto expected = afterSlot1;
    for (const std::string& file : test::GameFiles())
        expected[file] = afterSlot6.at(file);
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo1", "skillgrp.mul"})
        expected["Quorvale/character6" + file] = afterSlot6.at(file);
    EXPECT_EQ(afterSlot6, expected);

    // Restoring slot 1 brings back exactly its four game files, desktop.uo1 among them.
    transfer(1, TransferDirection::Restore);
    expected = afterSlot6;
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo1", "skillgrp.mul"})
        expected[file] = afterSlot1.at(file);
    EXPECT_EQ(Snapshot(), expected);

    // And restoring slot 6 over it gives slot 6's desktop.uo1 back.
    transfer(6, TransferDirection::Restore);
    EXPECT_EQ(Snapshot(), afterSlot6);
    EXPECT_TRUE(services.warnings.empty());
}

TEST_F(TransferSlotTest, saveThenRestoreOfTheSameSlotLeavesTheGameFilesAsTheyWere) {
    fs::create_directory("Quorvale");
    writeGameFiles(12);
    const auto game = Snapshot();
    transfer(9, TransferDirection::Save);
    const auto saved = Snapshot();

    transfer(9, TransferDirection::Restore);

    EXPECT_EQ(Snapshot(), saved);
    for (const std::string& file : test::GameFiles())
        EXPECT_EQ(ReadFile(file), game.at(file));
}

} // namespace
} // namespace quorvale
