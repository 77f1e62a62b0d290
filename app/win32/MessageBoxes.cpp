/*
 * Passes a box's parts to MessageBoxW and returns its answer unchanged.
 */
#include "app/win32/MessageBoxes.h"

namespace quorvale {

int MessageBoxes::show(HWND owner, const MessageBoxContent& box) {
    return ::MessageBoxW(owner, box.text.c_str(), box.title.c_str(), box.style);
}

} // namespace quorvale
