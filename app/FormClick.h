#pragma once

namespace quorvale {

struct ControlLayout;
class FormServices;

// What a click on `control` does: a slot button transfers its row's slot in the direction its
// caption names, Run starts the game, Exit ends the program, every other control does nothing. A
// failure that leaves the click, such as a backup folder that cannot be made or a game that cannot
// be started, is shown with FormServices::showFailure as "Failure 75: Path/File access error (File
// exists)" and the window goes on. No exception leaves this call, since neither toolkit can carry
// one through its event delivery.
void PerformClick(const ControlLayout& control, FormServices& services);

} // namespace quorvale
