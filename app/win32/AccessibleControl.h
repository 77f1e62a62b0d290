#pragma once

#include <functional>
#include <string>
#include <windows.h>

namespace quorvale {

// What a screen reader is told of a control beyond what the system reads from the control itself.
// An empty name or description leaves the system's own.
struct AccessibleTexts {
    std::wstring name;
    // Read each time a reader asks, so that it tells what holds then.
    std::function<std::wstring()> description;
    // Read each time a reader asks, as the description is.
    std::function<std::wstring()> value;
    // A role of Active Accessibility (ROLE_SYSTEM_...); 0 leaves the system's own.
    long role = 0;
};

// The answer to WM_GETOBJECT for the control's client area: the system's own accessible object
// for the control, with `texts` in place of its name, description, value and role. Active
// Accessibility clients (and UI Automation through its bridge) read it; the object lives as long as
// they hold it, and asks nothing of the window once the window is gone but what the system's object
// asks.
LRESULT AnswerAccessibleObject(HWND control, WPARAM wParam, AccessibleTexts texts);

} // namespace quorvale
