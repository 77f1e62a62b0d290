#include "app/qt/Form1.h"

#include "app/BoxLook.h"
#include "app/Form1Controls.h"
#include "app/RestoreHint.h"
#include "app/icons/quorvale.xpm"
#include "app/qt/CenterForm.h"
#include "app/qt/CommandButton.h"
#include "app/qt/FormAccessibility.h"
#include "app/qt/MessageBoxes.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace quorvale {
namespace {

// "MS Sans Serif" where it is installed. Otherwise Liberation Sans, named outright so that the
// window does not look different with whatever else is installed; its letters are as wide as
// Arial's, narrow enough for every caption to fit its control.
QString DialogFamily() {
    static const QString family = QFontDatabase::families().contains("MS Sans Serif")
                                      ? QStringLiteral("MS Sans Serif")
                                      : QStringLiteral("Liberation Sans");
    return family;
}

QFont DialogFont(qreal pointSize, QFont::Weight weight) {
    QFont font(DialogFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QLabel* MakeLabel(const ControlLayout& control, QWidget& container) {
    auto* label = new QLabel(QString::fromUtf8(control.caption), &container);
    label->setTextFormat(Qt::PlainText);
    // The text stands at the top of the box, as in the designed window; a label's box is taller
    // than its line, and Qt would centre the line in it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (control.font == ControlFont::Bold)
        label->setFont(DialogFont(8.25, QFont::Bold));
    return label;
}

// The icon compiled in as XPM data: read once, with no image plugin to load at start-up.
const QPixmap& Icon() {
    static const QPixmap icon(quorvale_xpm);
    return icon;
}

QLabel* MakePicture(QWidget& container) {
    auto* picture = new QLabel(&container);
    picture->setPixmap(Icon());
    return picture;
}

QProgressBar* MakeProgressBar(QWidget& container) {
    auto* bar = new QProgressBar(&container);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// A thin plain border in the palette's mid tone; at one pixel wide only a vertical line shows.
QFrame* MakeFrame(QWidget& container) {
    auto* frame = new QFrame(&container);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->setForegroundRole(QPalette::Mid);
    return frame;
}

void Place(QWidget& widget, const ControlLayout& control) {
    const PixelRect pixels = PlaceInContainer(control);
    const QRect place(pixels.left, pixels.top, pixels.width, pixels.height);
    switch (control.sizing) {
    case Sizing::Fixed:
        widget.setGeometry(place);
        break;
    case Sizing::ToText:
        widget.setGeometry(place.x(), place.y(), widget.sizeHint().width(), place.height());
        break;
    case Sizing::ToPicture:
        widget.setGeometry(QRect(place.topLeft(), widget.sizeHint()));
        break;
    }
}

// A file's time as the system words a date and time in short.
std::string SystemDateTime(FileTime time) {
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QLocale::system()
        .toString(QDateTime::fromMSecsSinceEpoch(since1970.count()), QLocale::ShortFormat)
        .toStdString();
}

QMessageBox::Icon IconOf(BoxIcon icon) {
    return icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical;
}

QMessageBox::StandardButtons ButtonsOf(BoxButtons buttons) {
    return buttons == BoxButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                           : QMessageBox::Ok;
}

} // namespace

Form1::Form1(MessageBoxes& boxes, System& system)
    : boxes_(boxes)
    , system_(system)
    , clicks_(system, *this) {
    InstallFormAccessibility();
    setObjectName(kForm1Name);
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(Icon()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont(8, QFont::Normal));
    setFixedSize(PixelsFromTwips(kForm1Width), PixelsFromTwips(kForm1Height));

    // A container comes before what it holds, so it is made by the time it is asked for.
    for (const ControlLayout& control : Form1Layout()) {
        const std::optional<std::size_t> container = RowOf(control.container);
        QWidget* widget = makeControl(control, container ? *widgets_[*container] : *this);
        widget->setObjectName(control.name);
        if (const std::string name = AccessibleName(control); !name.empty())
            widget->setAccessibleName(QString::fromStdString(name));
        Place(*widget, control);
        widgets_.push_back(widget);
    }
    const std::vector<std::size_t> stacking = StackingOrder();
    for (auto row = stacking.rbegin(); row != stacking.rend(); ++row)
        widgets_[*row]->raise();
    const std::vector<std::size_t> tabOrder = TabOrder();
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(widgets_[tabOrder[i - 1]], widgets_[tabOrder[i]]);
    progressBar_ = static_cast<QProgressBar*>(widgets_[RowOf("ProgressBar1").value()]);
}

QWidget* Form1::makeControl(const ControlLayout& control, QWidget& container) {
    switch (control.kind) {
    case ControlKind::Label:
        return MakeLabel(control, container);
    case ControlKind::PictureBox:
        return MakePicture(container);
    case ControlKind::ProgressBar:
        return MakeProgressBar(container);
    case ControlKind::Button:
        return makeButton(control, container);
    case ControlKind::Frame:
        return MakeFrame(container);
    }
    return nullptr;
}

QPushButton* Form1::makeButton(const ControlLayout& control, QWidget& container) {
    auto* button = new CommandButton(QString::fromUtf8(control.caption), &container);
    // The default button looks it from the start, before the window first has the focus; the look
    // then goes with the focus from button to button, as Enter does.
    button->setDefault(control.role == ButtonRole::Default);
    if (const std::optional<CharacterSlot> slot = HintedSlot(control)) {
        button->setHint([this, slot = *slot] {
            return QString::fromStdString(RestoreHint(slot, system_, SystemDateTime));
        });
    }
    connect(button, &QPushButton::clicked, this, [this, &control] { clicks_.click(control); });
    return button;
}

QPushButton& Form1::button(std::size_t row) const {
    return *static_cast<QPushButton*>(widgets_[row]);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        button(DefaultButtonRow()).click();
        return;
    case Qt::Key_Escape:
        button(CancelButtonRow()).click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Form1::showEvent(QShowEvent* event) {
    if (!std::exchange(loaded_, true))
        load();
    QWidget::showEvent(event);
}

// Qt gives the first show event before the window is on the screen: the window is placed there,
// by its outer size with the frame it is going to get, so that it is first seen where it stays.
void Form1::load() {
    CenterForm(*this);
}

Answer Form1::showBox(const Box& box) {
    const BoxLook look = LookOf(box.kind);
    const QMessageBox::StandardButton answer = boxes_.show(
        this, {IconOf(look.icon), QString::fromStdString(box.title),
               QString::fromStdString(box.text), ButtonsOf(look.buttons), QMessageBox::Ok});
    return answer == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

void Form1::showProgress(float value) {
    progressBar_->setValue(static_cast<int>(std::lround(value)));
    progressBar_->repaint();
}

} // namespace quorvale
