#include "app/Form1Layout.h"
#include "app/RestoreHint.h"
#include "tests/qt/WindowTestSupport.h"

#include <QAccessible>
#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <chrono>
#include <filesystem>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::WindowUnderTest;

// The Restore buttons of slots 3 and 10, and the label of slot 1, where no hint is.
constexpr const char* kRestore3 = "Command3";
constexpr const char* kRestore10 = "Command11";
constexpr const char* kLabel1 = "Label1";

// Writes the four backups of `slot`, dated `saved`.
void WriteBackups(int slot, const QDateTime& saved) {
    fs::create_directories(BackupFolder());
    const auto time = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::milliseconds(saved.toMSecsSinceEpoch())));
    for (const SlotFile& file : test::FilesOf(slot)) {
        test::WriteFile(file.backupName, "backup");
        fs::last_write_time(file.backupName, time);
    }
}

QString Saved(const QDateTime& saved) {
    return "Saved " + QLocale::system().toString(saved, QLocale::ShortFormat);
}

// Rests the pointer on `name` after `away`, as a player would, and gives the tooltip that comes.
QString TooltipAfterRest(const WindowUnderTest& window, const char* name) {
    QWindow* const handle = window.form->windowHandle();
    const QWidget& away = window.control(kLabel1);
    QTest::mouseMove(handle, away.mapTo(window.form.get(), QPoint(2, 2)));
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return "the tooltip stays away from the button";
    const QWidget& target = window.control(name);
    QTest::mouseMove(handle, target.mapTo(window.form.get(), target.rect().center()));
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }))
        return "no tooltip";
    return QToolTip::text();
}

QString Description(QWidget& widget) {
    return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Description);
}

} // namespace

// The hint of a Restore button, read from the backups' times each time it is wanted.
class Form1HintTest : public QObject {
    Q_OBJECT

private slots:
    void restingOnRestore_tellsWhenTheSlotWasSaved() {
        const WindowUnderTest window;
        const QDateTime saved(QDate(2026, 12, 20), QTime(10, 31));
        WriteBackups(3, saved);
        QCOMPARE(TooltipAfterRest(window, kRestore3), Saved(saved));
        QCOMPARE(TooltipAfterRest(window, kRestore10), QString("No backup yet"));
    }

    // Nothing is kept: a save made after the first look is told at the next.
    void hint_isReadAfreshEachTimeItIsShown() {
        const WindowUnderTest window;
        test::WriteGameFiles();
        QCOMPARE(TooltipAfterRest(window, kRestore10), QString("No backup yet"));
        fs::create_directory(BackupFolder());
        window.control<QPushButton>("Command21").click();
        const std::optional<FileTime> saved = LastSaved(CharacterSlot(10), *window.system);
        QVERIFY(saved.has_value());
        const auto since1970 =
            std::chrono::duration_cast<std::chrono::milliseconds>(saved->time_since_epoch());
        QCOMPARE(TooltipAfterRest(window, kRestore10),
                 Saved(QDateTime::fromMSecsSinceEpoch(since1970.count())));
    }

    // A screen reader asks the button itself, as the keyboard's user never sees a tooltip; the
    // button is still a button to it, named for its slot, and pressing it restores.
    void restoreButton_describesItsHintToAScreenReader() {
        const WindowUnderTest window;
        auto& restore = window.control<QPushButton>(kRestore3);
        QAccessibleInterface* const button = QAccessible::queryAccessibleInterface(&restore);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(button->state().focusable);
        QCOMPARE(button->text(QAccessible::Name), QString("Restore Character 3"));
        QCOMPARE(Description(restore), QString("No backup yet"));

        const QDateTime saved(QDate(2025, 1, 2), QTime(3, 4));
        WriteBackups(3, saved);
        window.recording().timesRead.clear();
        QCOMPARE(Description(restore), Saved(saved));
        // Read through the system the window was given, not around it.
        QVERIFY(!window.recording().timesRead.empty());
        QVERIFY(!QToolTip::isVisible());

        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(test::GameFolderFiles().at("uo.cfg"), std::string("backup"));
        QCOMPARE(Description(window.control("Command14")), QString());
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1HintTest)
#include "Form1HintTest.moc"
