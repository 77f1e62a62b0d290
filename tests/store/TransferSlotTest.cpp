#include "store/TransferSlot.h"

#include "platform/Failure.h"
#include "tests/support/Recording.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::Events;
using test::ReadFile;
using test::Snapshot;
using test::WriteFile;

std::string Backup(int slot, const std::string& gameFile) {
    return BackupName(CharacterSlot(slot), gameFile);
}

std::string Copy(const std::string& source, const std::string& destination) {
    return "copy " + source + " > " + destination;
}

// The calls of a transfer in which nothing asks a question: each copy, its step and its pause, and
// the flush of the folder `flushed` after the last copy, unless none was made ("").
Events UninterruptedTransfer(const std::vector<std::string>& copies, const std::string& flushed) {
    Events events = {"bar 0"};
    for (std::size_t k = 0; k < copies.size(); ++k) {
        events.push_back(copies[k]);
        events.push_back("bar " + std::to_string(25 * (k + 1)));
        events.emplace_back("pause");
    }
    if (!flushed.empty())
        events.push_back("flush " + flushed);
    events.emplace_back("bar 0");
    return events;
}

// The lines of a report that name the backups of `slot` of `files` as not found.
std::string NotFound(int slot, const std::vector<std::string>& files) {
    std::string lines;
    for (const std::string& file : files)
        lines += "\n\"" + Backup(slot, file) + "\": File not found";
    return lines;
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

// The transfer in the current folder, with every call across the seam written down and every box
// checked for what the transfer may show.
class Transfers {
public:
    Transfers() {
        window.whileShown = [this](const Box& box) {
            if (box.kind == BoxKind::Question) {
                EXPECT_EQ(box.text, "The Quorvale Directory was not found in your UO directory, "
                                    "press OK to create it.");
                EXPECT_EQ(box.title, "Error Reading Disk");
                whileAsking();
            } else {
                EXPECT_EQ(box.kind, BoxKind::Report);
                EXPECT_EQ(box.title, "Quorvale");
            }
        };
    }
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    void run(int slot, TransferDirection direction) {
        TransferSlot(CharacterSlot(slot), direction, system, window);
    }
    const Events& events() const { return log.events(); }

    std::function<void()> whileAsking = [] {};
    test::Log log;
    test::RecordingSystem system{log};
    test::RecordingWindow window{log};
};

class TransferSlotTest : public testing::Test {
protected:
    void writeGameFiles(unsigned seed) {
        for (const std::string& file : test::GameFiles())
            WriteFile(file, test::Bytes(1000 + seed, seed) + file);
    }
    void transfer(int slot, TransferDirection direction) { transfers->run(slot, direction); }

    test::TestFolder folder;
    std::unique_ptr<Transfers> transfers = std::make_unique<Transfers>();
    test::RecordingWindow& window = transfers->window;
    test::RecordingSystem& system = transfers->system;
};

TEST_F(TransferSlotTest, saveWithEverythingPresentCopiesFourFilesInOrderAndSaysNothing) {
    writeGameFiles(1);
    fs::create_directory("Quorvale");
    const auto game = Snapshot();

    transfer(4, TransferDirection::Save);

    EXPECT_EQ(transfers->events(),
              UninterruptedTransfer(Copies(4, "desktop.uo4", TransferDirection::Save), "Quorvale"));
    auto expected = game;
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo4", "skillgrp.mul"})
        expected["Quorvale/character4" + file] = game.at(file);
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(TransferSlotTest, saveWithoutBackupFolderAsksOnceAndOnOkCreatesItAndCopiesAgain) {
    writeGameFiles(2);
    window.answers = {Answer::Ok};

    transfer(1, TransferDirection::Save);

    auto expected =
        UninterruptedTransfer(Copies(1, "desktop.uo1", TransferDirection::Save), "Quorvale");
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    EXPECT_EQ(transfers->events(), expected);
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo1", "skillgrp.mul"})
        EXPECT_EQ(ReadFile(Backup(1, file)), ReadFile(file));
    EXPECT_TRUE(window.reports().empty());
}

TEST_F(TransferSlotTest, saveWithoutBackupFolderEndsTheProgramOnCancelAndWritesNothing) {
    writeGameFiles(3);
    const auto before = Snapshot();
    window.answers = {Answer::Cancel};

    EXPECT_THROW(transfer(2, TransferDirection::Save), test::ProgramEnded);

    EXPECT_EQ(
        transfers->events(),
        (Events{"bar 0", Copies(2, "desktop.uo2", TransferDirection::Save)[0], "ask", "end"}));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TransferSlotTest, restoreWithoutBackupFolderCreatesItThenPassesOverEveryMissingBackup) {
    writeGameFiles(4);
    const auto game = Snapshot();
    window.answers = {Answer::Ok};

    transfer(3, TransferDirection::Restore);

    auto expected = UninterruptedTransfer(Copies(3, "desktop.uo3", TransferDirection::Restore), "");
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    expected.emplace_back("report");
    EXPECT_EQ(transfers->events(), expected);
    auto withFolder = game;
    withFolder["Quorvale/"] = "";
    EXPECT_EQ(Snapshot(), withFolder);
    EXPECT_EQ(
        window.reports().at(0),
        "None of the files of Character 3 were restored from their backups:\n" +
            NotFound(3, {"uo.cfg", "macros.txt", "desktop.uo3", "skillgrp.mul"}) +
            "\n\nNo backups of Character 3 were found in the folder Quorvale was started in: \"" +
            test::Utf8(fs::current_path()) + "\".");
}

// Each backup is named as the file that was not found, not the game file that is there, and the
// report says in which folder the slot's backups were looked for.
TEST_F(TransferSlotTest, restoreOfNeverSavedSlot_changesNoGameFileAndNamesAllFourBackups) {
    writeGameFiles(5);
    fs::create_directory("Quorvale");
    const auto before = Snapshot();

    transfer(10, TransferDirection::Restore);

    auto expected =
        UninterruptedTransfer(Copies(10, "desktop.uo5", TransferDirection::Restore), "");
    expected.emplace_back("report");
    EXPECT_EQ(transfers->events(), expected);
    EXPECT_EQ(window.reports().at(0),
              "None of the files of Character 10 were restored from their backups:\n" +
                  NotFound(10, {"uo.cfg", "macros.txt", "desktop.uo5", "skillgrp.mul"}) +
                  "\n\nNo backups of Character 10 were found in the folder Quorvale was started "
                  "in: \"" +
                  test::Utf8(fs::current_path()) + "\".");
    EXPECT_EQ(Snapshot(), before);
}

// Started in a folder without the game's files (the home folder, from the desktop's menu), a Save
// finds nothing to save: it asks for no backup folder, makes nothing, and says where it looked.
TEST_F(TransferSlotTest, saveStartedInAnEmptyFolder_makesNoFolderAndSaysWhereItLooked) {
    transfer(1, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(1, "desktop.uo1", TransferDirection::Save), "");
    expected.emplace_back("report");
    EXPECT_EQ(transfers->events(), expected);
    EXPECT_EQ(window.reports().at(0),
              "None of the files of Character 1 were saved:\n\n"
              "\"uo.cfg\": File not found\n"
              "\"macros.txt\": File not found\n"
              "\"desktop.uo1\": File not found\n"
              "\"skillgrp.mul\": File not found\n\n"
              "The game's files were not found in the folder Quorvale was started in: \"" +
                  test::Utf8(fs::current_path()) + "\".");
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(TransferSlotTest, saveWithOneGameFileMissingKeepsItsEarlierBackupAndNamesIt) {
    writeGameFiles(6);
    fs::create_directory("Quorvale");
    transfer(5, TransferDirection::Save);
    const std::string earlierMacros = ReadFile(Backup(5, "macros.txt"));
    writeGameFiles(7);
    fs::remove("macros.txt");
    transfers->log.clear();

    transfer(5, TransferDirection::Save);

    auto expected =
        UninterruptedTransfer(Copies(5, "desktop.uo5", TransferDirection::Save), "Quorvale");
    expected.emplace_back("report");
    EXPECT_EQ(transfers->events(), expected);
    EXPECT_EQ(window.reports().back(), "Some files of Character 5 were not saved:\n\n"
                                       "\"macros.txt\": File not found");
    EXPECT_EQ(ReadFile(Backup(5, "macros.txt")), earlierMacros);
    EXPECT_EQ(ReadFile(Backup(5, "uo.cfg")), ReadFile("uo.cfg"));
    EXPECT_EQ(ReadFile(Backup(5, "skillgrp.mul")), ReadFile("skillgrp.mul"));
}

TEST_F(TransferSlotTest, failureOnEveryCopyIsPassedOverAndEachIsNamedWithItsReason) {
    writeGameFiles(8);
    fs::create_directory("Quorvale");
    const auto before = Snapshot();
    system.failingSources = {{"uo.cfg", kPermissionDenied},
                             {"macros.txt", kDiskFull},
                             {"desktop.uo2", kDeviceIoError},
                             {"skillgrp.mul", kPathFileAccessError}};

    transfer(7, TransferDirection::Save);

    auto expected = UninterruptedTransfer(Copies(7, "desktop.uo2", TransferDirection::Save), "");
    expected.emplace_back("report");
    EXPECT_EQ(transfers->events(), expected);
    EXPECT_EQ(window.reports().at(0), "None of the files of Character 7 were saved:\n\n"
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
    window.answers = {Answer::Ok};

    try {
        transfer(8, TransferDirection::Save);
        ADD_FAILURE() << "the failure to create the folder must leave the transfer";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), kPathFileAccessError);
    }

    const std::string copy = Copies(8, "desktop.uo3", TransferDirection::Save)[0];
    EXPECT_EQ(transfers->events(), (Events{"bar 0", copy, "ask", "make Quorvale", copy, "bar 0"}));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TransferSlotTest, theFailureThatLeavesATransferAlsoNamesTheCopiesPassedOverBeforeIt) {
    writeGameFiles(13);
    WriteFile("Quorvale", "not a folder");
    const auto before = Snapshot();
    system.failingSources = {{"uo.cfg", kPermissionDenied}};
    window.answers = {Answer::Ok};

    std::string description;
    try {
        transfer(5, TransferDirection::Save);
        ADD_FAILURE() << "the failure to create the folder must leave the transfer";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), kPathFileAccessError);
        description = failure.description();
    }

    const auto copies = Copies(5, "desktop.uo5", TransferDirection::Save);
    EXPECT_EQ(transfers->events(), (Events{"bar 0", copies[0], "bar 25", "pause", copies[1], "ask",
                                           "make Quorvale", copies[1], "bar 0"}));
    EXPECT_TRUE(description.starts_with("Path/File access error")) << description;
    // No copy was made: the copies after the failure were not tried.
    EXPECT_TRUE(description.ends_with("\n\nNone of the files of Character 5 were saved:\n\n"
                                      "\"uo.cfg\": Permission denied (chosen by the test)"))
        << description;
    EXPECT_EQ(Snapshot(), before);
}

// Another copy of the program in the same game folder, asked at the same time, makes the folder
// while this one's question is open: on OK this one finds it made and goes on.
TEST_F(TransferSlotTest, aFolderMadeMeanwhileByAnotherCopyOfTheProgramIsAFolderMade) {
    writeGameFiles(14);
    window.answers = {Answer::Ok};
    transfers->whileAsking = [] { fs::create_directory("Quorvale"); };

    transfer(2, TransferDirection::Save);

    auto expected =
        UninterruptedTransfer(Copies(2, "desktop.uo2", TransferDirection::Save), "Quorvale");
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    EXPECT_EQ(transfers->events(), expected);
    EXPECT_TRUE(window.reports().empty());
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
            Transfers program;
            program.window.answers = {Answer::Ok};
            program.whileAsking = [&] {
                char sign = 'a';
                [[maybe_unused]] ssize_t done = ::write(asked[self][1], &sign, 1);
                done = ::read(asked[1 - self][0], &sign, 1);
            };
            const int failure =
                test::FailureOf([&] { program.run(slot, TransferDirection::Save); });
            ::_exit(failure != 0 ? failure : program.window.reports().empty() ? 0 : 1);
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

    // Each backup is the file at fault, in a Save as in a Restore.
    std::string named;
    for (const std::string file : {"uo.cfg", "macros.txt", "desktop.uo4", "skillgrp.mul"})
        named +=
            "\n\"" + Backup(4, file) + "\": Path/File access error (No such file or directory)";
    EXPECT_EQ(window.reports(),
              (std::vector<std::string>{
                  "None of the files of Character 4 were saved:\n" + named,
                  "None of the files of Character 4 were restored from their backups:\n" + named}));
    EXPECT_EQ(std::count(transfers->events().begin(), transfers->events().end(), "ask"), 0);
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
    EXPECT_TRUE(window.reports().empty());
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
