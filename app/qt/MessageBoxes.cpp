/*
 * Turns box content into a modal Qt dialog and returns the answer.
 */
#include "app/qt/MessageBoxes.h"

namespace quorvale {

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, const MessageBoxContent& box) {
    QMessageBox message(box.icon, box.title, box.text, box.buttons, parent);
    message.setDefaultButton(box.defaultButton);
    // The cast holds because the box has only standard buttons.
    return static_cast<QMessageBox::StandardButton>(message.exec());
}

} // namespace quorvale
