#pragma once

#include <QWidget>
#include <memory>

class QPushButton;

namespace quorvale {

struct ControlLayout;
class MessageBoxes;
class SystemServices;
class WindowServices;

// The program's only window, built from its layout table. Each widget carries its designer name
// as its object name. Every click runs to its end before the window takes the next event.
class Form1 : public QWidget {
public:
    // The window shows its boxes through `boxes` and reaches the system only through `system`.
    Form1(MessageBoxes& boxes, SystemServices& system);
    ~Form1() override;

protected:
    // Enter that no focused button took clicks the default button; Esc clicks the cancel button
    // wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;
    // The first show is the window's load.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeControl(const ControlLayout& control, QWidget& container);
    QPushButton* makeButton(const ControlLayout& control, QWidget& container);
    void load();

    std::unique_ptr<WindowServices> services_;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool loaded_ = false;
};

} // namespace quorvale
