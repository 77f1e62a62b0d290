#pragma once

#include <QWidget>

class QPushButton;

namespace quorvale {

struct ControlLayout;
class WindowServices;

// The program's only window, built from its layout table. Each widget carries its designer name
// as its object name. Every click runs to its end before the window takes the next event.
class Form1 : public QWidget {
public:
    // The window reaches the system only through `services`, which it attaches to itself.
    explicit Form1(WindowServices& services);

protected:
    // Enter that no focused button took clicks the default button; Esc clicks the cancel button
    // wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;
    // The first show is the window's load.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeControl(const ControlLayout& control, QWidget& container);
    QPushButton* makeButton(const ControlLayout& control, QWidget& container);
    void click(const ControlLayout& control);
    void load();

    WindowServices& services_;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool loaded_ = false;
};

} // namespace quorvale
