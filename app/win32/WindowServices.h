#pragma once

#include "app/FormServices.h"

#include <string>
#include <windows.h>

namespace quorvale {

class MessageBoxes;

// The Win32 window's services: its questions, warnings and failures as modal boxes over the
// window, the transfer's progress on the window's bar.
class WindowServices : public FormServices {
public:
    WindowServices(HWND window, HWND progressBar, MessageBoxes& boxes, SystemServices& system);

    // The style goes to MessageBoxW as it is: 17 is OK and Cancel (1) with the critical icon (16),
    // OK the default. Closing the box answers Cancel.
    int askUser(const std::string& prompt, int style, const std::string& title) override;
    // Paints the bar at once, since the transfer does not return to the message loop between steps.
    void setProgress(float value) override;
    void warn(const std::string& message, const std::string& title) override;
    void showFailure(const std::string& text) override;

private:
    HWND window_;
    HWND progressBar_;
    MessageBoxes& boxes_;
};

} // namespace quorvale
