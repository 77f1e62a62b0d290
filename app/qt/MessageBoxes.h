#pragma once

#include <QMessageBox>
#include <QString>

namespace quorvale {

// What one modal message box shows.
struct MessageBoxContent {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// The one way the program shows a modal message box, so that a test can answer the box before it
// would be shown instead of racing it.
class MessageBoxes {
public:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    virtual ~MessageBoxes() = default;

    // Shows `box` over `parent` until the user answers, and gives the button chosen. Closing the
    // box chooses its Cancel button where it has one.
    virtual QMessageBox::StandardButton show(QWidget* parent, const MessageBoxContent& box);
};

} // namespace quorvale
