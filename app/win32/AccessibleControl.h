#pragma once

#include <functional>
#include <string>
#include <vector>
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

// Where a control stands in the tree that a screen reader walks. The system's own object lists a
// window's child windows in the order they stack, and gives a control drawn around others none,
// as those are not its child windows. A reader is given each control here as the control's own
// client object.
struct AccessiblePlace {
    // The control whose client object holds this one; nullptr leaves the system's parent.
    HWND container = nullptr;
    // The controls that the container holds, this one among them, in the order they are read:
    // the next and the previous of this one. Empty leaves the system's.
    std::vector<HWND> siblings;
    // The controls that this one holds, in the order they are read.
    std::vector<HWND> children;
};

// The answer to WM_GETOBJECT for the control's client area: the system's own accessible object
// for the control, with `texts` in place of its name, description, value and role, and standing
// at `place` in the tree. Active Accessibility clients (and UI Automation through its bridge) read
// it; the object lives as long as they hold it, and asks nothing of the window once the window is
// gone but what the system's object asks and the objects of the windows in `place`, which are
// then no more.
LRESULT AnswerAccessibleObject(HWND control, WPARAM wParam, AccessibleTexts texts,
                               AccessiblePlace place);

} // namespace quorvale
