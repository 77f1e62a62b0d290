#include "app/qt/CommandButton.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QShortcutEvent>
#include <QToolTip>
#include <utility>

namespace quorvale {
namespace {

// What a screen reader is told of a button with a hint. Qt's own interface for a push button
// answers the description from a text kept on the widget; this one words the hint when asked, so
// that it is never older than the backups it tells of. The rest is what Qt's tells of a button.
class HintedButtonInterface : public QAccessibleWidget {
public:
    explicit HintedButtonInterface(CommandButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description)
            return button().hint();
        if (kind == QAccessible::Name && button().accessibleName().isEmpty())
            return QString(button().text()).remove('&');
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button().isDown();
        state.defaultButton = button().isDefault();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction())
            button().click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    CommandButton& button() const { return *static_cast<CommandButton*>(widget()); }
};

// Asked before Qt's own factory, since it is installed after it; gives way to it for every other
// object.
QAccessibleInterface* MakeHintedButtonInterface(const QString& /*className*/, QObject* object) {
    auto* button = dynamic_cast<CommandButton*>(object);
    if (button == nullptr || !button->hasHint())
        return nullptr;
    return new HintedButtonInterface(button);
}

} // namespace

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    // Outside a dialog a push button leaves Enter alone unless it is an auto-default button. Such a
    // button is also the default button, and looks it, while it has the focus.
    setAutoDefault(true);
}

void CommandButton::setHint(std::function<QString()> hint) {
    static const bool installed = [] {
        QAccessible::installFactory(&MakeHintedButtonInterface);
        return true;
    }();
    (void)installed;
    hint_ = std::move(hint);
    // Qt makes and keeps an interface of its own for the button while QPushButton is constructed,
    // as it tells of the new caption, before the button is one with a hint. That one is let go, so
    // that whoever asks next gets the hinted one.
    QAccessibleInterface* const known = QAccessible::queryAccessibleInterface(this);
    if (known != nullptr && dynamic_cast<HintedButtonInterface*>(known) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

QString CommandButton::hint() const {
    return hint_ ? hint_() : QString();
}

bool CommandButton::event(QEvent* event) {
    // The only shortcut a button holds is the access key of its caption.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
        return true;
    }
    // Qt asks for a tooltip only when the pointer has rested on the button.
    if (event->type() == QEvent::ToolTip && hint_) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint(), this);
        return true;
    }
    return QPushButton::event(event);
}

// Outside a dialog Qt takes the default look from a button whenever it loses the focus. When the
// focus goes to another window the button keeps it, so that the inactive window still shows which
// button Enter will click in it.
void CommandButton::focusOutEvent(QFocusEvent* event) {
    const bool wasDefault = isDefault();
    QPushButton::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason)
        setDefault(wasDefault);
}

} // namespace quorvale
