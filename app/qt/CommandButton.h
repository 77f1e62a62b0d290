#pragma once

#include <QPushButton>

namespace quorvale {

// A push button of the window: Enter clicks it while it has the focus, and its access key clicks
// it at once, as Space and a mouse click do, rather than after Qt's animated press.
class CommandButton : public QPushButton {
public:
    CommandButton(const QString& caption, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace quorvale
