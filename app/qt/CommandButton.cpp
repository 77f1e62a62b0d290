#include "app/qt/CommandButton.h"

#include <QFocusEvent>
#include <QShortcutEvent>

namespace quorvale {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    // Outside a dialog a push button leaves Enter alone unless it is an auto-default button. Such a
    // button is also the default button, and looks it, while it has the focus.
    setAutoDefault(true);
}

bool CommandButton::event(QEvent* event) {
    // The only shortcut a button holds is the access key of its caption.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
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
