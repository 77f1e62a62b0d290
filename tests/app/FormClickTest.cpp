#include "app/FormClick.h"

#include "app/Form1Controls.h"
#include "platform/Failure.h"
#include "platform/Process.h"
#include "store/TransferSlot.h"
#include "tests/support/GameFolder.h"
#include "tests/support/Recording.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::Events;
using test::Snapshot;

std::string Copy(const std::string& source, const std::string& destination) {
    return "copy " + source + " > " + destination;
}

// A whole transfer of `slot` in `direction` with nothing asked: each copy, its step and its pause,
// and the flush of the folder the copies landed in.
Events Transfer(int slot, TransferDirection direction) {
    Events events = {"bar 0"};
    int step = 0;
    for (const SlotFile& file : test::FilesOf(slot)) {
        events.push_back(direction == TransferDirection::Save
                             ? Copy(file.gameFile, file.backupName)
                             : Copy(file.backupName, file.gameFile));
        events.push_back("bar " + std::to_string(step += 25));
        events.emplace_back("pause");
    }
    events.push_back("flush " + DestinationFolder(direction));
    events.emplace_back("bar 0");
    return events;
}

const ControlLayout& Control(const char* name) {
    return Form1Layout()[RowOf(name).value()];
}

// The real system but for starting the game, which throws what the test chooses.
class BrokenStart : public test::RecordingSystem {
public:
    using RecordingSystem::RecordingSystem;
    std::int64_t startProgram(const std::string& /*command*/, ShowMode /*show*/) override {
        thrower();
        return 0;
    }
    std::function<void()> thrower;
};

// The real system, unrecorded.
class RealSystem : public PlatformSystem {
public:
    explicit RealSystem(test::Log& /*log*/) {}
};

// A window that cannot show a failure's box: it throws instead, as a box whose text cannot be
// turned into the toolkit's might.
class WindowThatCannotTellFailures : public test::RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    Answer showBox(const Box& box) override {
        RecordingWindow::showBox(box);
        if (box.kind == BoxKind::Failure)
            throw std::runtime_error("the box cannot be shown");
        return Answer::Ok;
    }
};

// Clicks on the controls of Form1 in a game folder of their own, with every call across the seam
// written down.
template <typename SystemKind = test::RecordingSystem, typename WindowKind = test::RecordingWindow>
struct Clicks {
    void click(const char* name) { clicks.click(Control(name)); }
    const Events& events() const { return log.events(); }

    test::TestFolder folder;
    test::Log log;
    SystemKind system{log};
    WindowKind window{log};
    FormClicks clicks{system, window};
};

struct SlotButton {
    const char* name;
    int slot;
    TransferDirection direction;
};

TEST(FormClickTest, eachSlotButtonTransfersItsOwnSlotInItsOwnDirection) {
    const SlotButton buttons[] = {
        {"Command12", 1, TransferDirection::Save},    {"Command13", 2, TransferDirection::Save},
        {"Command14", 3, TransferDirection::Save},    {"Command15", 4, TransferDirection::Save},
        {"Command16", 5, TransferDirection::Save},    {"Command17", 6, TransferDirection::Save},
        {"Command18", 7, TransferDirection::Save},    {"Command19", 8, TransferDirection::Save},
        {"Command20", 9, TransferDirection::Save},    {"Command21", 10, TransferDirection::Save},
        {"Command4", 1, TransferDirection::Restore},  {"Command2", 2, TransferDirection::Restore},
        {"Command3", 3, TransferDirection::Restore},  {"Command5", 4, TransferDirection::Restore},
        {"Command6", 5, TransferDirection::Restore},  {"Command7", 6, TransferDirection::Restore},
        {"Command8", 7, TransferDirection::Restore},  {"Command9", 8, TransferDirection::Restore},
        {"Command10", 9, TransferDirection::Restore}, {"Command11", 10, TransferDirection::Restore},
    };
    for (const SlotButton& button : buttons) {
        SCOPED_TRACE(button.name);
        Clicks<> window;
        std::map<std::string, std::string> gameFiles = test::WriteGameFiles();
        std::map<std::string, std::string> backups = test::WriteAllBackups();
        for (const SlotFile& file : test::FilesOf(button.slot)) {
            if (button.direction == TransferDirection::Save)
                backups[file.backupName] = gameFiles[file.gameFile];
            else
                gameFiles[file.gameFile] = backups[file.backupName];
        }

        window.click(button.name);

        EXPECT_EQ(window.events(), Transfer(button.slot, button.direction));
        EXPECT_EQ(test::GameFolderFiles(), gameFiles);
        EXPECT_EQ(test::Backups(), backups);
        EXPECT_TRUE(window.window.boxes.empty());
    }
}

// A file in the way of the backup folder: after OK the folder cannot be made. The failure is
// told, the bar is back at 0, and the next click is taken.
TEST(FormClickTest, backupFolderThatCannotBeMadeIsToldAndTheNextClickIsTaken) {
    Clicks<> window;
    test::WriteGameFiles();
    test::WriteFile(BackupFolder(), "in the way");
    const auto before = Snapshot();

    window.click("Command12");
    window.click("Command1");

    const std::string copy = Transfer(1, TransferDirection::Save)[1];
    EXPECT_EQ(window.events(), (Events{"bar 0", copy, "ask", "make Quorvale", copy, "bar 0",
                                       "failure", "start uo.exe no-activate"}));
    const Box& failure = window.window.boxes.at(1);
    EXPECT_EQ(failure.kind, BoxKind::Failure);
    EXPECT_EQ(failure.title, "Quorvale");
    // The system's own wording of why follows in brackets.
    EXPECT_TRUE(failure.text.starts_with("Failure 75: Path/File access error (")) << failure.text;
    EXPECT_EQ(Snapshot(), before);
}

TEST(FormClickTest, runPressedTwiceStartsTheGameTwiceAndTouchesNothingElse) {
    Clicks<> window;
    test::WriteGameFiles();
    const auto before = Snapshot();

    window.click("Command1");
    window.click("Command1");

    EXPECT_EQ(window.events(), (Events{"start uo.exe no-activate", "start uo.exe no-activate"}));
    EXPECT_EQ(Snapshot(), before);
}

// A game that cannot be started is told with its name and the folder it was looked for in, which
// is the wrong one when Quorvale was started elsewhere.
TEST(FormClickTest, runThatFailsNamesTheGameAndTheFolderItWasLookedIn) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int number;
        const char* outcome;
    };
    const Case cases[] = {
        {"no game", [] {}, kFileNotFound, "was not found"},
        {"a folder named as the game", [] { fs::create_directory("uo.exe"); }, kPathFileAccessError,
         "could not be run"},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.what);
        Clicks<RealSystem> window;
        run.setUp();
        const std::string description =
            test::FailureDescriptionOf([] { StartProgram("uo.exe", ShowMode::NoActivate); });

        window.click("Command1");

        EXPECT_EQ(window.events(), Events{"failure"});
        EXPECT_EQ(window.window.boxes.at(0).text,
                  "Failure " + std::to_string(run.number) + ": " + description + "\n\n\"uo.exe\" " +
                      run.outcome + " in the folder Quorvale was started in: \"" +
                      test::Utf8(fs::current_path()) + "\".");
    }
}

// What is no numbered failure is told too: with its text when it has one.
TEST(FormClickTest, failureOfNoKnownKindIsToldWithItsTextIfAny) {
    struct Case {
        std::function<void()> thrower;
        const char* told;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("no process slots left"); },
         "Unexpected failure: no process slots left"},
        {[] { throw 7; }, "Unexpected failure of an unknown kind"},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.told);
        Clicks<BrokenStart> window;
        window.system.thrower = failure.thrower;

        window.click("Command1");

        EXPECT_EQ(window.events(), Events{"failure"});
        EXPECT_EQ(window.window.boxes.at(0).kind, BoxKind::Failure);
        EXPECT_EQ(window.window.boxes.at(0).text, failure.told);
    }
}

TEST(FormClickTest, exitEndsTheProgramAtOnce) {
    Clicks<> window;
    window.click("Command22");
    EXPECT_EQ(window.events(), Events{"end"});
}

TEST(FormClickTest, clicksOnWhatIsNoButtonDoNothing) {
    Clicks<> window;
    test::WriteGameFiles();
    const auto before = Snapshot();

    for (const ControlLayout& control : Form1Layout())
        if (control.kind != ControlKind::Button)
            window.clicks.click(control);

    EXPECT_TRUE(window.events().empty());
    EXPECT_EQ(Snapshot(), before);
}

// A box runs a message loop of its own, which hands it the clicks that waited for the window:
// none of them runs inside the click whose box is open.
TEST(FormClickTest, clicksThatArriveWhileAClicksBoxIsOpenAreDropped) {
    Clicks<> window;
    test::WriteGameFiles();
    window.window.whileShown = [&window](const Box&) {
        for (const char* button : {"Command13", "Command4", "Command1", "Command22"})
            window.click(button);
    };

    window.click("Command12");

    Events expected = Transfer(1, TransferDirection::Save);
    expected.insert(expected.begin() + 2, {"ask", "make Quorvale", expected[1]});
    EXPECT_EQ(window.events(), expected);
}

// Nothing may leave a click, since neither toolkit can carry an exception through its event
// delivery; and the next click is taken.
TEST(FormClickTest, failureThatCannotBeToldLeavesTheWindowTakingClicks) {
    Clicks<test::RecordingSystem, WindowThatCannotTellFailures> window;
    test::WriteGameFiles();
    test::WriteFile(BackupFolder(), "in the way");

    window.click("Command12");
    window.click("Command1");

    EXPECT_EQ(window.window.boxes.back().kind, BoxKind::Failure);
    EXPECT_EQ(window.events().back(), "start uo.exe no-activate");
}

} // namespace
} // namespace quorvale
