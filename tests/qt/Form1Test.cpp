#include "app/Form1Layout.h"
#include "app/Twips.h"
#include "tests/qt/WindowTestSupport.h"

#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace quorvale {
namespace {

using test::GameFolderFiles;
using test::Snapshot;
using test::WindowUnderTest;

QRect PixelRect(const TwipRect& place) {
    return {PixelsFromTwips(place.left), PixelsFromTwips(place.top), PixelsFromTwips(place.width),
            PixelsFromTwips(place.height)};
}

// The room a button's style leaves for its caption.
QRect CaptionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// The first row of `widget` painted in anything but its background, -1 for none: where the text
// painted on it begins.
int FirstInkedRow(QWidget& widget) {
    const QImage pixels = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = widget.palette().color(widget.backgroundRole()).rgb();
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (pixels.pixel(x, y) != background)
                return y;
        }
    }
    return -1;
}

// The pixels of the outermost two rings of `button`, where a style draws its frame, clear of the
// caption.
std::vector<QRgb> Frame(QPushButton& button) {
    const QImage pixels = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> frame;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const int inward = std::min({x, y, pixels.width() - 1 - x, pixels.height() - 1 - y});
            if (inward < 2)
                frame.push_back(pixels.pixel(x, y));
        }
    }
    return frame;
}

} // namespace

// The real window, built from its table, under the offscreen platform.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void everyWidget_standsWhereItsRowSays() {
        const WindowUnderTest window;
        for (const ControlLayout& control : Form1Layout()) {
            const QWidget& widget = window.control(control.name);
            QCOMPARE(widget.parentWidget()->objectName(), QString(control.container));
            const QRect place = PixelRect(control.place);
            switch (control.sizing) {
            case Sizing::Fixed:
                QCOMPARE(widget.geometry(), place);
                break;
            case Sizing::ToText:
                QCOMPARE(widget.pos(), place.topLeft());
                QCOMPARE(widget.height(), place.height());
                QCOMPARE(widget.width(), widget.fontMetrics().horizontalAdvance(
                                             static_cast<const QLabel&>(widget).text()));
                break;
            case Sizing::ToPicture:
                QCOMPARE(widget.geometry(), place);
                break;
            }
            const Qt::FocusPolicy expected =
                control.kind == ControlKind::Button ? Qt::StrongFocus : Qt::NoFocus;
            QVERIFY2(widget.focusPolicy() == expected, control.name);
            QVERIFY2(widget.isVisible() && widget.isEnabled(), control.name);
            if (control.click == Click::TransferSlot) {
                QCOMPARE(widget.accessibleName(),
                         QString("%1 Character %2").arg(control.caption).arg(control.slot));
            }
        }
    }

    void window_hasItsFixedClientSizeTitleAndNoMaximize() {
        const WindowUnderTest window;
        const Form1& form = *window.form;
        QCOMPARE(form.size(), QSize(548, 149));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QString("Quorvale"));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!form.windowIcon().isNull());
    }

    void progressBar_opensAtZeroWithoutText() {
        const WindowUnderTest window;
        const auto& bar = window.control<QProgressBar>("ProgressBar1");
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 100);
        QCOMPARE(bar.value(), 0);
        QCOMPARE(bar.orientation(), Qt::Horizontal);
        QVERIFY(!bar.isTextVisible());
    }

    void picture_showsTheIconAtItsOwnSize() {
        const WindowUnderTest window;
        const auto& picture = window.control<QLabel>("Picture1");
        const QPixmap shown = picture.pixmap();
        QCOMPARE(shown.size(), QSize(32, 32));
        QCOMPARE(picture.size(), shown.size());
        QVERIFY(shown.hasAlphaChannel());
        QCOMPARE(window.form->windowIcon().pixmap(32, 32).toImage().convertToFormat(
                     QImage::Format_ARGB32),
                 shown.toImage().convertToFormat(QImage::Format_ARGB32));
    }

    void everyCaption_fitsItsControlInTheFontShown() {
        const WindowUnderTest window;
        // Every caption is shown in the face the window asks for, with nothing put in its place.
        const QString family = window.form->font().family();
        for (const ControlLayout& control : Form1Layout()) {
            if (std::string(control.caption).empty())
                continue;
            const QWidget& widget = window.control(control.name);
            const QFontInfo shown(widget.font());
            QVERIFY2(shown.family() == family, qPrintable(control.name + (": " + shown.family())));
            const bool bold = control.font == ControlFont::Bold;
            QCOMPARE(shown.bold(), bold);
            QCOMPARE(widget.font().pointSizeF(), bold ? 8.25 : 8.0);

            const QFontMetrics metrics = widget.fontMetrics();
            QRect room = widget.rect();
            QString caption = QString::fromUtf8(control.caption);
            if (control.kind == ControlKind::Button) {
                room = CaptionRoom(static_cast<const QPushButton&>(widget));
                caption.remove('&');
            }
            QVERIFY2(metrics.horizontalAdvance(caption) <= room.width(), control.name);
            QVERIFY2(metrics.height() <= room.height(), control.name);
        }
    }

    // Run is the button Enter clicks when the window opens, and its frame says so, as the
    // style draws a default button: before the window first has the focus, while it has it, and
    // while another window has it.
    void run_looksTheDefaultButtonWhetherTheWindowIsActiveOrNot() {
        test::RecordedBoxes boxes;
        test::RecordingSystem system;
        Form1 form(boxes, system);
        auto& run = *form.findChild<QPushButton*>("Command1");
        auto& exit = *form.findChild<QPushButton*>("Command22");
        const auto check = [&](const char* when) {
            QVERIFY2(run.isDefault() && !exit.isDefault(), when);
            QVERIFY2(Frame(run) != Frame(exit), when);
        };
        check("before the window is first shown");

        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), &run);
        check("while the window is active");

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!run.hasFocus());
        check("while another window is active");
    }

    // The default look goes with the focus to the button that Enter clicks then.
    void defaultLook_goesWithTheFocus() {
        const WindowUnderTest window;
        QTest::keyClick(window.form->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(window.form->windowHandle(), Qt::Key_Tab);
        auto& save = window.control<QPushButton>("Command12");
        auto& run = window.control<QPushButton>("Command1");
        QVERIFY(save.hasFocus());
        QVERIFY(save.isDefault() && !run.isDefault());
        QVERIFY(Frame(save) != Frame(window.control<QPushButton>("Command13")));
    }

    // Each label's line stands at the top of its box, its letters' tops as far down as the font
    // puts them under a line's top; the slot labels' boxes are taller than their line.
    void everyLabel_putsItsTextAtTheTopOfItsBox() {
        const WindowUnderTest window;
        for (const ControlLayout& control : Form1Layout()) {
            if (control.kind != ControlKind::Label)
                continue;
            auto& label = window.control<QLabel>(control.name);
            QCOMPARE(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
            const QFontMetrics metrics = label.fontMetrics();
            const int lettersTop = metrics.ascent() + metrics.tightBoundingRect(label.text()).top();
            QVERIFY2(FirstInkedRow(label) == lettersTop, control.name);
        }
    }

    // The copyright and contact lines end before the window's right edge, and neither runs
    // under the icon.
    void textSizedLabels_endBeforeTheEdgeAndTheIcon() {
        const WindowUnderTest window;
        const QRect icon = window.control("Picture1").geometry();
        for (const char* name : {"Label12", "Label14"}) {
            const QRect label = window.control(name).geometry();
            QVERIFY2(label.right() < window.form->width(), name);
            QVERIFY2(!label.intersects(icon), name);
        }
    }

    // A label's box reaches under its row's Save button; a click there lands on the button.
    void clickWhereLabelRunsUnderSaveButton_savesTheSlot() {
        const WindowUnderTest window;
        test::WriteGameFiles();
        std::filesystem::create_directory(BackupFolder());
        const QRect label = window.control("Label6").geometry();
        const QRect save = window.control("Command17").geometry();
        const QPoint overlap = label.intersected(save).center();
        QVERIFY(!label.intersected(save).isEmpty());

        QTest::mouseClick(window.form->windowHandle(), Qt::LeftButton, {}, overlap);

        QCOMPARE(Snapshot(BackupFolder()).size(), kFilesPerSlot);
        QVERIFY(Snapshot(BackupFolder())
                    .contains(
                        BackupName(CharacterSlot(6), "uo.cfg").substr(BackupFolder().size() + 1)));
    }

    void clickOnAnythingButAButton_doesNothing_data() {
        QTest::addColumn<QString>("name");
        for (const ControlLayout& control : Form1Layout()) {
            if (control.kind != ControlKind::Button)
                QTest::newRow(control.name) << control.name;
        }
    }
    void clickOnAnythingButAButton_doesNothing() {
        QFETCH(QString, name);
        const WindowUnderTest window;
        test::WriteGameFiles();
        const auto before = Snapshot();
        const QWidget& target = window.control(name.toUtf8().constData());
        const QPoint point = target.mapTo(window.form.get(), QPoint(0, 2));
        QCOMPARE(window.form->childAt(point), &target);

        QTest::mouseClick(window.form->windowHandle(), Qt::LeftButton, {}, point);

        QCOMPARE(Snapshot(), before);
        QVERIFY(window.boxes.shown.empty());
        QVERIFY(window.recording().processCalls().empty());
        QVERIFY(window.form->isVisible());
    }

    // Also run on small screens (see the test list): the window stands partly off such a
    // screen then, with edges below zero.
    void window_opensCentredOnItsWholeScreen() {
        const WindowUnderTest window;
        const QRect screen = window.form->screen()->geometry();
        const QRect outer = window.form->frameGeometry();
        const int left = outer.left() - screen.left();
        const int right = screen.right() - outer.right();
        const int above = outer.top() - screen.top();
        const int below = screen.bottom() - outer.bottom();
        QVERIFY2(right - left == 0 || right - left == 1,
                 qPrintable(QString("%1 | %2").arg(left).arg(right)));
        QVERIFY2(below - above == 0 || below - above == 1,
                 qPrintable(QString("%1 | %2").arg(above).arg(below)));
        QCOMPARE(window.form->size(), QSize(548, 149));
    }

    // Ends this test program's event loop too, so it comes last.
    void closingTheWindow_endsTheProgramWithoutAQuestion() {
        const WindowUnderTest window;
        QTimer::singleShot(0, window.form.get(), &QWidget::close);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(window.boxes.shown.empty());
        QVERIFY(!window.form->isVisible());
    }
};

} // namespace quorvale

QTEST_MAIN(quorvale::Form1Test)
#include "Form1Test.moc"
