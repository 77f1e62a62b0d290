#include "app/qt/CommandButton.h"

#include <QShortcutEvent>

namespace quorvale {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    // Outside a dialog a push button leaves Enter alone unless it is an auto-default button.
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

} // namespace quorvale
