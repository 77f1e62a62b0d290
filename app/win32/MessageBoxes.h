#pragma once

#include <string>
#include <windows.h>

namespace quorvale {

// What one modal message box shows: its text, its title and its MessageBoxW style (buttons, icon
// and default button).
struct MessageBoxContent {
    std::wstring text;
    std::wstring title;
    UINT style;
};

// The one way the window shows a modal message box, so that a test can answer the box before it
// would be shown instead of racing it.
class MessageBoxes {
public:
    MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    virtual ~MessageBoxes() = default;

    // Shows `box` over `owner`, which takes no input meanwhile, and gives the button chosen
    // (IDOK, IDCANCEL, ...). Closing a box with a Cancel button chooses it.
    virtual int show(HWND owner, const MessageBoxContent& box);
};

} // namespace quorvale
