#pragma once

#include "app/FormClick.h"
#include "store/WindowSide.h"

#include <QWidget>
#include <vector>

class QProgressBar;
class QPushButton;

namespace quorvale {

struct ControlLayout;
class MessageBoxes;
class System;

// The program's only window, built from its layout table. Each widget carries its designer name
// as its object name. It is the window side of its clicks: their boxes over it, their progress on
// its bar.
class Form1 : public QWidget, public WindowSide {
public:
    // The window shows its boxes through `boxes` and reaches the system only through `system`.
    Form1(MessageBoxes& boxes, System& system);

    // Shows the box over the window, which takes no input meanwhile.
    Answer showBox(const Box& box) override;
    // Paints the bar at once, since the transfer does not return to the event loop between steps.
    void showProgress(float value) override;

protected:
    // Enter that no focused button took clicks the default button; Esc clicks the cancel button
    // wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;
    // The first show is the window's load.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeControl(const ControlLayout& control, QWidget& container);
    QPushButton* makeButton(const ControlLayout& control, QWidget& container);
    QPushButton& button(std::size_t row) const;
    void load();

    MessageBoxes& boxes_;
    System& system_; // what the clicks copy through and the hints read the backups' times from
    FormClicks clicks_;
    std::vector<QWidget*> widgets_; // in table order, owned by the window
    QProgressBar* progressBar_ = nullptr;
    bool loaded_ = false;
};

} // namespace quorvale
