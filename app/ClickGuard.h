#pragma once

#include <functional>

namespace quorvale {

class WindowServices;

// Runs the work of one click. A failure that leaves it, such as a backup folder that cannot be
// made or a game that cannot be started, is shown in a box over the window and the program goes
// on with the window open. No exception may go on into Qt's event delivery, which cannot carry
// one through its own code.
void RunClick(WindowServices& services, const std::function<void()>& work);

} // namespace quorvale
