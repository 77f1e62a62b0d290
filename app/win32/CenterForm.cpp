/*
 * Measures the window as it stands, takes the top-left corner from CenteredOrigin and moves it
 * there without restacking or activating it.
 */
#include "app/win32/CenterForm.h"

#include "app/Centering.h"

namespace quorvale {

void CenterForm(HWND form, int dpi) {
    RECT outer{};
    ::GetWindowRect(form, &outer);
    // These metrics measure the primary monitor only.
    const PixelPoint origin =
        CenteredOrigin({::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                       {outer.right - outer.left, outer.bottom - outer.top}, dpi);
    ::SetWindowPos(form, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace quorvale
