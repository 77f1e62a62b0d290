#include "app/qt/Form1.h"

#include "app/Form1Layout.h"
#include "app/FormClick.h"
#include "app/Twips.h"
#include "app/icons/quorvale.xpm"
#include "app/qt/CenterForm.h"
#include "app/qt/CommandButton.h"
#include "app/qt/WindowServices.h"

#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <utility>
#include <vector>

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

QRect PixelRect(const TwipRect& place) {
    return {PixelsFromTwips(place.left), PixelsFromTwips(place.top), PixelsFromTwips(place.width),
            PixelsFromTwips(place.height)};
}

QLabel* MakeLabel(const ControlLayout& control, QWidget& container) {
    auto* label = new QLabel(QString::fromUtf8(control.caption), &container);
    label->setTextFormat(Qt::PlainText);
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
    const QRect place = PixelRect(control.place);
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

} // namespace

Form1::Form1(MessageBoxes& boxes, SystemServices& system) {
    setObjectName("Form1");
    setWindowTitle(kProgramTitle);
    setWindowIcon(QIcon(Icon()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont(8, QFont::Normal));
    setFixedSize(PixelsFromTwips(kForm1Width), PixelsFromTwips(kForm1Height));

    std::vector<std::pair<int, QWidget*>> tabOrder;
    std::vector<QWidget*> buttons;
    for (const ControlLayout& control : Form1Layout()) {
        QWidget* container =
            objectName() == control.container ? this : findChild<QWidget*>(control.container);
        QWidget* widget = makeControl(control, *container);
        widget->setObjectName(control.name);
        Place(*widget, control);
        tabOrder.emplace_back(control.tabIndex, widget);
        if (control.kind == ControlKind::Button)
            buttons.push_back(widget);
    }
    // Where a label's box runs under a button, the button lies above it and takes the click.
    for (QWidget* button : buttons)
        button->raise();
    std::ranges::sort(tabOrder);
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);

    services_ = std::make_unique<WindowServices>(*this, *findChild<QProgressBar*>("ProgressBar1"),
                                                 boxes, system);
}

Form1::~Form1() = default;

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
    if (control.click == Click::TransferSlot) {
        // The captions alone do not tell the twenty slot buttons apart.
        button->setAccessibleName(button->text() + ' ' +
                                  QString::fromStdString(CharacterSlot(control.slot).caption()));
    }
    if (control.role == ButtonRole::Default)
        defaultButton_ = button;
    if (control.role == ButtonRole::Cancel)
        cancelButton_ = button;
    connect(button, &QPushButton::clicked, this,
            [this, &control] { PerformClick(control, *services_); });
    return button;
}

void Form1::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        defaultButton_->click();
        return;
    case Qt::Key_Escape:
        cancelButton_->click();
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

} // namespace quorvale
