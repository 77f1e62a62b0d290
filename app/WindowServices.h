#pragma once

#include "TransferSlot.h"

#include <cstdint>
#include <string>

class QProgressBar;
class QWidget;

namespace quorvale {

class MessageBoxes;

// The transfer's services as the window gives them: its questions and warnings as modal boxes
// over the window, its progress on the window's bar. Also the two calls of the Run and Exit
// buttons, so that the window reaches the system through this one object.
class WindowServices : public TransferServices {
public:
    explicit WindowServices(MessageBoxes& boxes);

    // The window that the boxes stand over and the bar that shows the progress.
    void attach(QWidget& window, QProgressBar& progressBar);

    MessageBoxes& boxes() { return boxes_; }
    QWidget* window() const { return window_; }

    // Only the style of the missing-folder question is known: the critical icon with OK and
    // Cancel, OK the default. Closing the box answers Cancel.
    int askUser(const std::string& prompt, int style, const std::string& title) override;
    // Paints the bar at once, since the transfer does not return to the event loop between steps.
    void setProgress(float value) override;
    void warn(const std::string& message, const std::string& title) override;
    [[noreturn]] void endProgram() override;

    // Starts `command` without waiting for it; gives the new process's id.
    virtual std::int64_t startProgram(const std::string& command, int showMode);

private:
    MessageBoxes& boxes_;
    QWidget* window_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};

} // namespace quorvale
