#include "app/Form1Layout.h"
#include "tests/qt/WindowTestSupport.h"
#include "tests/support/WindowModel.h"

#include <QProgressBar>
#include <QTest>
#include <filesystem>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::RecordingSystem;
using test::WindowUnderTest;

void MouseClick(const WindowUnderTest& window, const char* button) {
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

} // namespace

// Mouse clicks on the real window's buttons, with real transfers in a game folder of their own.
class Form1ClickTest : public QObject {
    Q_OBJECT

private slots:
    // Each button, clicked with the mouse, hands its own row of the table to the window model.
    void everyButton_clicksItsOwnRow() {
        for (const ControlLayout& control : Form1Layout()) {
            if (control.kind != ControlKind::Button)
                continue;
            auto recording = std::make_unique<RecordingSystem>();
            recording->copies = false;
            recording->pauses = false;
            const WindowUnderTest window(std::move(recording));

            MouseClick(window, control.name);

            QVERIFY2(window.recording().events() == test::ModelEventsOf(control), control.name);
        }
    }

    // The transfer does not return to the event loop between its steps, yet each value shows.
    void transfer_paintsEachProgressStepAtOnce() {
        const WindowUnderTest window;
        test::WriteGameFiles();
        fs::create_directory(BackupFolder());
        auto& bar = window.control<QProgressBar>("ProgressBar1");
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        const PaintedValues painted(bar);

        MouseClick(window, "Command12");

        QList<int> steps;
        for (int value : painted.values) {
            if (steps.isEmpty() || steps.back() != value)
                steps << value;
        }
        QCOMPARE(steps, QList<int>({0, 25, 50, 75, 100, 0}));
    }

    // The question is a critical box with OK and Cancel, OK the default; Cancel ends the program.
    void question_isACriticalBoxWithOkAndCancel_andCancelIsTaken() {
        WindowUnderTest window;
        test::WriteGameFiles();
        window.boxes.answers = {QMessageBox::Cancel};

        MouseClick(window, "Command14");

        QVERIFY(!window.boxes.shown.empty());
        CompareQuestion(window.boxes.shown[0]);
        QCOMPARE(window.recording().processCalls(), test::Events{"end"});
        QVERIFY(!fs::exists(BackupFolder()));
    }

    // A file in the way of the backup folder: after OK the folder cannot be made, and the
    // failure is a critical box with OK alone, titled Quorvale.
    void failure_isACriticalBoxWithOkAlone() {
        WindowUnderTest window;
        test::WriteGameFiles();
        test::WriteFile(BackupFolder(), "in the way");
        window.boxes.answers = {QMessageBox::Ok};

        MouseClick(window, "Command12");

        QCOMPARE(window.boxes.shown.size(), std::size_t{2});
        CompareQuestion(window.boxes.shown[0]);
        CompareFailureReport(window.boxes.shown[1],
                             "Failure 75: Path/File access error (File exists)");
        QVERIFY(window.form->isVisible());
        QCOMPARE(window.control<QProgressBar>("ProgressBar1").value(), 0);
    }

    void report_isAWarningBoxWithOkAlone() {
        const WindowUnderTest window;
        test::WriteGameFiles();
        fs::create_directory(BackupFolder());

        MouseClick(window, "Command4");

        QCOMPARE(window.boxes.shown.size(), std::size_t{1});
        CompareBox(window.boxes.shown[0], QMessageBox::Warning, "Quorvale", QString(),
                   QMessageBox::Ok, QMessageBox::Ok);
        QVERIFY(window.boxes.shown[0].text.startsWith(
            "None of the files of Character 1 were restored"));
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1ClickTest)
#include "Form1ClickTest.moc"
