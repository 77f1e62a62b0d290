#pragma once

#include <QPushButton>
#include <functional>

namespace quorvale {

// A push button of the window: Enter clicks it while it has the focus, and its access key clicks
// it at once, as Space and a mouse click do, rather than after Qt's animated press.
class CommandButton : public QPushButton {
public:
    CommandButton(const QString& caption, QWidget* parent);

    // Gives the button a hint, worded afresh each time it is wanted: shown in a tooltip when the
    // pointer rests on the button (never when it takes the focus), and told to a screen reader as
    // the button's accessible description whenever it asks.
    void setHint(std::function<QString()> hint);
    bool hasHint() const { return static_cast<bool>(hint_); }
    QString hint() const;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<QString()> hint_;
};

} // namespace quorvale
