/*
 * Sends key events to a freshly built window in each test and checks where the focus goes or which
 * button is clicked. The two walking tests compare the focused widget's name after each step with
 * one shared list of buttons. The table-driven test sets the focus, sends one key, then compares
 * both the recorded process calls and the contents of the backup folder. A key that starts or ends
 * the wrong thing, or saves when it should not, therefore fails in the same two comparisons.
 */
#include "tests/qt/WindowTestSupport.h"
#include "tests/support/WindowModel.h"

#include <QTest>
#include <filesystem>

namespace quorvale {
namespace {

using test::WindowUnderTest;

// The buttons in the order Tab walks them, from the one after Command1 round to Command1.
const QStringList kTabCycle = [] {
    // Runs during static initialisation, before the application object exists, so nothing that
    // needs a QApplication may be added here.
    QStringList names;
    for (const std::string& name : test::TabCycle())
        names << QString::fromStdString(name);
    return names;
}();

// With no focused widget this gives a null string, so a lost focus shows up as a name that does
// not match instead of a crash.
QString FocusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The names of the files in the backup folder.
QStringList Backups() {
    QStringList names;
    for (const auto& [name, bytes] : test::Snapshot(BackupFolder()))
        names << QString::fromStdString(name);
    return names;
}

QStringList BackupsOf(int slot) {
    QStringList names;
    // The backup name carries its folder, while Backups() lists bare file names, so the folder is
    // cut off before comparing.
    for (const SlotFile& file : test::FilesOf(slot))
        names << QString::fromStdString(std::filesystem::path(file.backupName).filename().string());
    // The result is compared with Backups() element by element, so the order in which FilesOf
    // lists a slot's files must not matter.
    names.sort();
    return names;
}

} // namespace

// Real key events, delivered to the real window as the platform would deliver them.
class Form1KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void focus_startsOnRun() {
        const WindowUnderTest window;
        QCOMPARE(FocusName(), QString("Command1"));
    }

    void tab_walksTheButtonsInTabOrderAndRoundAgain() {
        const WindowUnderTest window;
        QStringList forward;
        // Focus starts on Command1, so as many steps as there are buttons bring it back there; one
        // step fewer would leave the wrap-round untested.
        for (qsizetype step = 0; step < kTabCycle.size(); ++step) {
            QTest::keyClick(window.form->windowHandle(), Qt::Key_Tab);
            forward << FocusName();
        }
        QCOMPARE(forward, kTabCycle);
    }

    void shiftTab_walksTheButtonsBackwards() {
        const WindowUnderTest window;
        QStringList backward;
        for (qsizetype step = 0; step < kTabCycle.size(); ++step) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still held.
            QTest::keyClick(window.form->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward << FocusName();
        }
        // The cycle ends with Command1, which already has the focus, so the reversed list skips it
        // at the front and takes it at the end. A cycle of A, B, Command1 is expected backwards as
        // B, A, Command1.
        QStringList expected(kTabCycle.rbegin() + 1, kTabCycle.rend());
        expected << "Command1";
        QCOMPARE(backward, expected);
    }

    void key_clicksTheButtonItBelongsTo_data() {
        QTest::addColumn<QString>("focus"); // empty: no button has the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("processCalls");
        QTest::addColumn<int>("savedSlot"); // 0: nothing saved

        const QStringList run{"start uo.exe no-activate"};
        const QStringList end{"end"};
        const int none = Qt::NoModifier;
        QTest::newRow("Enter at start") << "Command1" << int(Qt::Key_Return) << none << run << 0;
        QTest::newRow("keypad Enter at start")
            << "Command1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << run << 0;
        QTest::newRow("Space on Run") << "Command1" << int(Qt::Key_Space) << none << run << 0;
        QTest::newRow("Enter on no button") << "" << int(Qt::Key_Return) << none << run << 0;
        // No button takes it: the window's own key handling clicks the default button.
        QTest::newRow("keypad Enter on no button")
            << "" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << run << 0;
        QTest::newRow("Alt+R from a Restore button")
            << "Command7" << int(Qt::Key_R) << int(Qt::AltModifier) << run << 0;
        QTest::newRow("Esc at start") << "Command1" << int(Qt::Key_Escape) << none << end << 0;
        QTest::newRow("Esc on a Save button")
            << "Command16" << int(Qt::Key_Escape) << none << end << 0;
        QTest::newRow("Esc on no button") << "" << int(Qt::Key_Escape) << none << end << 0;
        QTest::newRow("Alt+X") << "Command1" << int(Qt::Key_X) << int(Qt::AltModifier) << end << 0;
        QTest::newRow("Enter on Exit") << "Command22" << int(Qt::Key_Return) << none << end << 0;
        QTest::newRow("Space on Exit") << "Command22" << int(Qt::Key_Space) << none << end << 0;
        QTest::newRow("Enter on the Save of slot 4")
            << "Command15" << int(Qt::Key_Return) << none << QStringList() << 4;
        QTest::newRow("Space on the Save of slot 9")
            << "Command20" << int(Qt::Key_Space) << none << QStringList() << 9;
        QTest::newRow("R without Alt")
            << "Command1" << int(Qt::Key_R) << none << QStringList() << 0;
    }
    void key_clicksTheButtonItBelongsTo() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, processCalls);
        QFETCH(int, savedSlot);

        const WindowUnderTest window;
        test::WriteGameFiles();
        // With the folder in place a Save asks no question first, and an empty folder afterwards
        // means that nothing was saved.
        std::filesystem::create_directory(BackupFolder());
        if (focus.isEmpty())
            QApplication::focusWidget()->clearFocus();
        else
            window.control(focus.toUtf8().constData()).setFocus();

        // The key goes to the native window and not to a widget, so Qt itself picks the receiver:
        // a shortcut, the focused button, or the window when no button has the focus.
        QTest::keyClick(window.form->windowHandle(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));

        QStringList calls;
        for (const std::string& call : window.recording().processCalls())
            calls << QString::fromStdString(call);
        QCOMPARE(calls, processCalls);
        QCOMPARE(Backups(), savedSlot == 0 ? QStringList() : BackupsOf(savedSlot));
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1KeyboardTest)
#include "Form1KeyboardTest.moc"
