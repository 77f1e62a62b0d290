#pragma once

#include <string>

namespace quorvale {

struct ControlLayout;
class System;
class WindowSide;

// What a click on a control of Form1 does, for both windows: a slot button transfers its row's
// slot in the direction its caption names, Run starts the game, Exit ends the program, every other
// control does nothing.
class FormClicks {
public:
    FormClicks(System& system, WindowSide& window);

    // Performs the click on `control`. A click that arrives while another is under way is
    // dropped: a box of the click runs a message loop of its own, which would hand it on. A
    // failure that leaves the click, such as a backup folder that cannot be made or a game that
    // cannot be started, is shown in a failure box ("Failure 75: Path/File access error (File
    // exists)"), a game's with the folder it was looked for in, and the window goes on. Nothing
    // leaves this call, not even a failure to show that box, since neither toolkit can carry an
    // exception through its event delivery.
    void click(const ControlLayout& control) noexcept;

private:
    void perform(const ControlLayout& control);
    void startGame();
    void tellFailure(const std::string& text) noexcept;

    System& system_;
    WindowSide& window_;
    bool clicking_ = false;
};

} // namespace quorvale
