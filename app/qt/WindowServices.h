#pragma once

#include "app/FormServices.h"

#include <string>

class QProgressBar;
class QWidget;

namespace quorvale {

class MessageBoxes;

// The Qt window's services: its questions, warnings and failures as modal boxes over the window,
// the transfer's progress on the window's bar.
class WindowServices : public FormServices {
public:
    WindowServices(QWidget& window, QProgressBar& progressBar, MessageBoxes& boxes,
                   SystemServices& system);

    // Only the style of the missing-folder question is known: the critical icon with OK and
    // Cancel, OK the default. Closing the box answers Cancel.
    int askUser(const std::string& prompt, int style, const std::string& title) override;
    // Paints the bar at once, since the transfer does not return to the event loop between steps.
    void setProgress(float value) override;
    void warn(const std::string& message, const std::string& title) override;
    void showFailure(const std::string& text) override;

private:
    QWidget& window_;
    QProgressBar& progressBar_;
    MessageBoxes& boxes_;
};

} // namespace quorvale
