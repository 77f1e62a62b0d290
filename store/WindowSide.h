#pragma once

#include <string>

namespace quorvale {

// The title of the program's own boxes.
inline constexpr const char* kProgramTitle = "Quorvale";

// The three kinds of modal box the program shows.
enum class BoxKind {
    Question, // the critical icon with OK and Cancel, OK the default
    Report,   // what a transfer passed over: the warning icon with OK
    Failure,  // a click that failed: the critical icon with OK
};

struct Box {
    BoxKind kind;
    std::string title; // UTF-8
    std::string text;  // UTF-8
};

// The button that closed a box. Closing a question by its close box or Esc answers Cancel.
enum class Answer {
    Ok,
    Cancel,
};

// What the program's clicks ask of its window: a modal box, and the progress bar's value.
class WindowSide {
public:
    WindowSide() = default;
    WindowSide(const WindowSide&) = delete;
    WindowSide& operator=(const WindowSide&) = delete;
    virtual ~WindowSide() = default;

    // Shows `box` over the window until the user closes it, and gives the button chosen.
    virtual Answer showBox(const Box& box) = 0;
    // Shows `value` (0 to 100) on the progress bar at once, without returning to the event loop:
    // it stands on the screen through the pause that follows.
    virtual void showProgress(float value) = 0;
};

} // namespace quorvale
