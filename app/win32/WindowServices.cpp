#include "app/win32/WindowServices.h"

#include "app/win32/MessageBoxes.h"
#include "platform/TextWindows.h"

#include <cmath>
#include <commctrl.h>

namespace quorvale {

WindowServices::WindowServices(HWND window, HWND progressBar, MessageBoxes& boxes,
                               SystemServices& system)
    : FormServices(system)
    , window_(window)
    , progressBar_(progressBar)
    , boxes_(boxes) {}

int WindowServices::askUser(const std::string& prompt, int style, const std::string& title) {
    const int answer =
        boxes_.show(window_, {Widen(prompt), Widen(title), static_cast<UINT>(style)});
    return answer == IDOK ? kAnswerOk : kAnswerCancel;
}

void WindowServices::setProgress(float value) {
    const int position = static_cast<int>(std::lround(value));
    const auto top = static_cast<int>(::SendMessageW(progressBar_, PBM_GETRANGE, FALSE, 0));
    // A themed bar glides up to a higher position over the next moments, but drops to a lower one
    // at once; so it is sent one past the position first, which at the top needs a moment's room
    // above the range.
    const bool atTop = position >= top;
    if (atTop)
        ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, top + 1);
    ::SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
    ::SendMessageW(progressBar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    if (atTop)
        ::SendMessageW(progressBar_, PBM_SETRANGE32, 0, top);
    ::UpdateWindow(progressBar_);
}

void WindowServices::warn(const std::string& message, const std::string& title) {
    boxes_.show(window_, {Widen(message), Widen(title), MB_ICONWARNING | MB_OK});
}

void WindowServices::showFailure(const std::string& text) {
    boxes_.show(window_, {Widen(text), Widen(kProgramTitle), MB_ICONHAND | MB_OK});
}

} // namespace quorvale
