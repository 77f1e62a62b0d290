#pragma once

#include "store/CharacterSlot.h"

#include <span>

namespace quorvale {

enum class ControlKind {
    Label,
    PictureBox, // shows the program's icon
    ProgressBar,
    Button,
    Frame, // a container drawn as a thin border; one pixel wide, only a vertical line shows
};

enum class ControlFont {
    Window, // the window's own font
    Bold,   // the bold caption font of the slot labels and the program's name
};

enum class Sizing {
    Fixed,     // the size in the table
    ToText,    // as wide as the caption, as high as the table says
    ToPicture, // the size of the picture shown
};

enum class ButtonRole {
    None,
    Default, // clicked by Enter when the focus is on no button
    Cancel,  // clicked by Esc wherever the focus is
};

enum class Click {
    Nothing,
    RunGame,
    EndProgram,
    TransferSlot, // the row's slot, in the direction the caption names
};

// A place and size in twips, measured from the top-left corner of the control's container.
struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

// One control of Form1, as it stands for the life of the window.
struct ControlLayout {
    const char* name;
    ControlKind kind;
    const char* container; // kForm1Name or "Frame1"
    TwipRect place;
    Sizing sizing = Sizing::Fixed;
    const char* caption = ""; // UTF-8; an ampersand marks the access key
    ControlFont font = ControlFont::Window;
    ButtonRole role = ButtonRole::None;
    int tabIndex;
    Click click = Click::Nothing;
    int slot = 0; // the row's slot, for the slot labels and buttons
    TransferDirection direction = TransferDirection::Save;
};

// The designer name of the window itself, which holds the controls that no frame holds.
inline constexpr const char* kForm1Name = "Form1";

// The client area of Form1 in twips.
inline constexpr int kForm1Width = 8220;
inline constexpr int kForm1Height = 2235;

// All 39 controls of Form1. A container comes before the controls it holds.
std::span<const ControlLayout> Form1Layout();

} // namespace quorvale
