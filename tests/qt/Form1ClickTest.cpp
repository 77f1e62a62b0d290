#include "tests/qt/WindowTestSupport.h"
#include "tests/support/ProgramStandIns.h"

#include <QProgressBar>
#include <QTest>
#include <filesystem>
#include <stdexcept>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::Backups;
using test::GameFolderFiles;
using test::RecordedBoxes;
using test::RecordingSystem;
using test::Snapshot;
using test::WindowUnderTest;

void Click(const WindowUnderTest& window, const char* button) {
    QTest::mouseClick(&window.control(button), Qt::LeftButton);
}

void CompareBox(const MessageBoxContent& box, QMessageBox::Icon icon, const QString& title,
                const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton) {
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.title, title);
    if (!text.isNull())
        QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.defaultButton, defaultButton);
}

void CompareQuestion(const MessageBoxContent& box) {
    CompareBox(box, QMessageBox::Critical, kMissingFolderTitle, kMissingFolderPrompt,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
}

void CompareFailureReport(const MessageBoxContent& box, const QString& text) {
    CompareBox(box, QMessageBox::Critical, "Quorvale", text, QMessageBox::Ok, QMessageBox::Ok);
}

// Keeps the value of the bar at each of its paints.
class PaintedValues : public QObject {
public:
    explicit PaintedValues(QProgressBar& bar)
        : bar_(bar) {
        bar.installEventFilter(this);
    }

    QList<int> values;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &bar_ && event->type() == QEvent::Paint)
            values << bar_.value();
        return false;
    }

private:
    QProgressBar& bar_;
};

// Gives a failure of no known kind where the game would start.
class BrokenStart : public RecordingSystem {
public:
    std::int64_t startProgram(const std::string&, ShowMode) override {
        throw std::runtime_error("no process slots left");
    }
};

} // namespace

// Mouse clicks on the real window's buttons, with real transfers in a game folder of their own.
class Form1ClickTest : public QObject {
    Q_OBJECT

private slots:
    void slotButton_transfersItsOwnSlotInItsOwnDirection_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("save");

        const char* const saves[] = {"Command12", "Command13", "Command14", "Command15",
                                     "Command16", "Command17", "Command18", "Command19",
                                     "Command20", "Command21"};
        const char* const restores[] = {"Command4",  "Command2", "Command3", "Command5",
                                        "Command6",  "Command7", "Command8", "Command9",
                                        "Command10", "Command11"};
        for (int slot = 1; slot <= CharacterSlot::kCount; ++slot) {
            const auto index = static_cast<std::size_t>(slot - 1);
            QTest::addRow("%s saves slot %d", saves[index], slot) << saves[index] << slot << true;
            QTest::addRow("%s restores slot %d", restores[index], slot)
                << restores[index] << slot << false;
        }
    }
    void slotButton_transfersItsOwnSlotInItsOwnDirection() {
        QFETCH(QString, button);
        QFETCH(int, slot);
        QFETCH(bool, save);

        const WindowUnderTest window;
        std::map<std::string, std::string> gameFiles = test::WriteGameFiles();
        std::map<std::string, std::string> backups =
            save ? (fs::create_directory(BackupFolder()), std::map<std::string, std::string>())
                 : test::WriteAllBackups();
        for (const SlotFile& file : test::FilesOf(slot)) {
            if (save)
                backups[file.backupName] = gameFiles[file.gameFile];
            else
                gameFiles[file.gameFile] = backups[file.backupName];
        }

        Click(window, button.toUtf8().constData());

        QCOMPARE(GameFolderFiles(), gameFiles);
        QCOMPARE(Backups(), backups);
        QVERIFY(window.boxes.shown.empty());
        QCOMPARE(window.control<QProgressBar>("ProgressBar1").value(), 0);
    }

    // The transfer does not return to the event loop between its steps, yet each value shows.
    void transfer_paintsEachProgressStepAtOnce() {
        const WindowUnderTest window;
        test::WriteGameFiles();
        fs::create_directory(BackupFolder());
        auto& bar = window.control<QProgressBar>("ProgressBar1");
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        const PaintedValues painted(bar);

        Click(window, "Command12");

        QList<int> steps;
        for (int value : painted.values) {
            if (steps.isEmpty() || steps.back() != value)
                steps << value;
        }
        QCOMPARE(steps, QList<int>({0, 25, 50, 75, 100, 0}));
    }

    void missingBackupFolder_okCreatesItAndTheSaveGoesOn() {
        WindowUnderTest window;
        const auto gameFiles = test::WriteGameFiles();
        window.boxes.answers = {QMessageBox::Ok};

        Click(window, "Command14");

        QCOMPARE(window.boxes.shown.size(), std::size_t{1});
        CompareQuestion(window.boxes.shown[0]);
        std::map<std::string, std::string> expected;
        for (const SlotFile& file : test::FilesOf(3))
            expected[file.backupName] = gameFiles.at(file.gameFile);
        QCOMPARE(Backups(), expected);
    }

    void missingBackupFolder_cancelEndsTheProgramAndMakesNothing() {
        WindowUnderTest window;
        test::WriteGameFiles();
        const auto before = Snapshot();
        window.boxes.answers = {QMessageBox::Cancel};

        Click(window, "Command12");

        CompareQuestion(window.boxes.shown.at(0));
        QCOMPARE(window.recording().processCalls, std::vector<std::string>{"end"});
        QCOMPARE(Snapshot(), before);
    }

    // A file in the way of the backup folder: after OK the folder cannot be made. The failure is
    // reported and the window goes on, ready for the next click.
    void backupFolderThatCannotBeMade_isReportedAndTheWindowGoesOn() {
        WindowUnderTest window;
        test::WriteGameFiles();
        test::WriteFile(BackupFolder(), "in the way");
        window.boxes.answers = {QMessageBox::Ok};

        Click(window, "Command12");

        QCOMPARE(window.boxes.shown.size(), std::size_t{2});
        CompareQuestion(window.boxes.shown[0]);
        CompareFailureReport(window.boxes.shown[1],
                             "Failure 75: Path/File access error (File exists)");
        QVERIFY(window.form->isVisible());
        QCOMPARE(window.control<QProgressBar>("ProgressBar1").value(), 0);

        Click(window, "Command1");
        QCOMPARE(window.recording().processCalls, std::vector<std::string>{"start uo.exe no-activate"});
    }

    void runWithTheGameOnlyOnPath_startsNothingAndReportsFileNotFound() {
        const WindowUnderTest window(std::make_unique<SystemServices>());
        fs::create_directory("elsewhere");
        test::WriteScript("elsewhere/uo.exe", "echo started >> \"$0.runs\"");
        const test::ScopedPath path(test::InFrontOfPath("elsewhere"));

        Click(window, "Command1");

        QCOMPARE(window.boxes.shown.size(), std::size_t{1});
        CompareFailureReport(window.boxes.shown[0], "Failure 53: File not found");
        QVERIFY(!fs::exists("elsewhere/uo.exe.runs"));
        QVERIFY(window.form->isVisible());
        QVERIFY(window.control("Command1").isEnabled());
    }

    void failureOfNoKnownKind_isReportedWithItsText() {
        const WindowUnderTest window(std::make_unique<BrokenStart>());

        Click(window, "Command1");

        QCOMPARE(window.boxes.shown.size(), std::size_t{1});
        CompareFailureReport(window.boxes.shown[0], "Unexpected failure: no process slots left");
        QVERIFY(window.form->isVisible());
    }

    void restoreOfSlotNeverSaved_warnsInABoxTitledQuorvale() {
        const WindowUnderTest window;
        const auto gameFiles = test::WriteGameFiles();
        fs::create_directory(BackupFolder());

        Click(window, "Command4");

        QCOMPARE(window.boxes.shown.size(), std::size_t{1});
        CompareBox(window.boxes.shown[0], QMessageBox::Warning, "Quorvale", QString(),
                   QMessageBox::Ok, QMessageBox::Ok);
        QCOMPARE(GameFolderFiles(), gameFiles);
    }

    void runPressedTwice_startsTheGameTwiceAndTouchesNothingElse() {
        const WindowUnderTest window(std::make_unique<SystemServices>());
        test::WriteGameFiles();
        test::WriteScript("uo.exe", "echo \"$PWD|$#\" >> runs");
        const auto before = Snapshot();

        Click(window, "Command1");
        Click(window, "Command1");

        const std::string run = fs::current_path().string() + "|0";
        QCOMPARE(test::LinesOnceThere("runs", 2), std::vector<std::string>({run, run}));
        auto after = Snapshot();
        after.erase("runs");
        QCOMPARE(after, before);
        QVERIFY(window.boxes.shown.empty());
        QCOMPARE(window.control<QProgressBar>("ProgressBar1").value(), 0);
        QVERIFY(window.form->isVisible());
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1ClickTest)
#include "Form1ClickTest.moc"
