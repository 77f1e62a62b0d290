/*
 * Holds the controls of Form1 as one constant table in twips, lent out as a view by Form1Layout.
 * The controls outside the character slots are written out in full, while SlotLabel and SlotButton
 * work out the places of the ten slots' controls from the slot number. A control's position in the
 * table is its row number, and its place is measured from its container, so moving Frame1 moves
 * all that it holds. Tab indexes are distinct across the whole table, and orderings built on them
 * depend on that.
 */
#include "app/Form1Layout.h"

#include <array>

namespace quorvale {
namespace {

using enum ControlKind;
using enum TransferDirection;

// Buttons are 375 high, so neighbours in a column overlap by 15 twips, one pixel at 96 dpi.
constexpr int kRowHeight = 360;
constexpr int kFirstRowTop = 240;
// Frame2's line stands at this same distance, between the first column's buttons, which end at
// 2895, and the second column's labels, which begin at 3120.
constexpr int kColumnWidth = 3000;
constexpr int kLabelLeft = 120;
// A label's box reaches 120 + 1455 = 1575, past this edge, so the buttons have to be stacked above
// the labels.
constexpr int kSaveLeft = 1440;
constexpr int kRestoreLeft = 2160;
// A label stands lower than its buttons, so that the two share their bottom edge.
constexpr int kLabelDrop = 120;

// The labels' tab indexes follow their designer numbers, not the slots.
constexpr ControlLayout SlotLabel(const char* name, int slot, const char* caption, int tabIndex) {
    // Slots count from 1 and fill a column of five before the next. Slot 7 gives column 1 and row
    // 1, so its label stands at left 3120 and top 240 + 360 + 120 = 720.
    const int column = (slot - 1) / 5;
    const int row = (slot - 1) % 5;
    return {.name = name,
            .kind = Label,
            .container = "Frame1",
            .place = {kLabelLeft + kColumnWidth * column,
                      kFirstRowTop + kRowHeight * row + kLabelDrop, 1455, 255},
            .caption = caption,
            .font = ControlFont::Bold,
            .tabIndex = tabIndex,
            .slot = slot};
}

// For slot 7, Save stands at left 4440 and Restore at 5160, both at top 600. Their bottom edge,
// 975, is also that of the label, 720 + 255.
constexpr ControlLayout SlotButton(const char* name, int slot, TransferDirection direction) {
    const int column = (slot - 1) / 5;
    const int row = (slot - 1) % 5;
    const bool save = direction == Save;
    return {.name = name,
            .kind = Button,
            .container = "Frame1",
            .place = {(save ? kSaveLeft : kRestoreLeft) + kColumnWidth * column,
                      kFirstRowTop + kRowHeight * row, 735, 375},
            .caption = save ? "Save" : "Restore",
            .tabIndex = (save ? 1 : 11) + slot,
            .click = Click::TransferSlot,
            .slot = slot,
            .direction = direction};
}

// The array's size is deduced from its rows. Fields are named in the order ControlLayout declares
// them, as the language requires, and those left out take their defaults. An omitted tabIndex
// would silently become 0 and clash with Command1's.
constexpr std::array kForm1Layout{
    ControlLayout{.name = "Label11",
                  .kind = Label,
                  .container = "Form1",
                  .place = {6120, 120, 1575, 195},
                  .caption = "Quorvale",
                  .font = ControlFont::Bold,
                  .tabIndex = 35},
    ControlLayout{.name = "Picture1",
                  .kind = PictureBox,
                  .container = "Form1",
                  .place = {7680, 120, 480, 480},
                  .sizing = Sizing::ToPicture,
                  .tabIndex = 34},
    ControlLayout{.name = "Label12",
                  .kind = Label,
                  .container = "Form1",
                  .place = {6120, 480, 0, 195},
                  .sizing = Sizing::ToText,
                  .caption = "Copyright \u00a9 " QUORVALE_COPYRIGHT_YEAR,
                  .tabIndex = 36},
    ControlLayout{.name = "Label14",
                  .kind = Label,
                  .container = "Form1",
                  .place = {6120, 840, 0, 195},
                  .sizing = Sizing::ToText,
                  .caption = QUORVALE_CONTACT_ADDRESS,
                  .tabIndex = 37},
    ControlLayout{.name = "ProgressBar1",
                  .kind = ProgressBar,
                  .container = "Form1",
                  .place = {6120, 1200, 2055, 285},
                  .tabIndex = 38},
    ControlLayout{.name = "Command1",
                  .kind = Button,
                  .container = "Form1",
                  .place = {6120, 1680, 975, 375},
                  .caption = "&Run UO",
                  .role = ButtonRole::Default,
                  .tabIndex = 0,
                  .click = Click::RunGame},
    ControlLayout{.name = "Command22",
                  .kind = Button,
                  .container = "Form1",
                  .place = {7200, 1680, 975, 375},
                  .caption = "E&xit",
                  .role = ButtonRole::Cancel,
                  .tabIndex = 1,
                  .click = Click::EndProgram},
    ControlLayout{.name = "Frame1",
                  .kind = Frame,
                  .container = "Form1",
                  .place = {0, 0, 6015, 2175},
                  .tabIndex = 22},
    ControlLayout{.name = "Frame2",
                  .kind = Frame,
                  .container = "Frame1",
                  .place = {3000, 0, 15, 2175},
                  .tabIndex = 33},
    // The designer names do not follow the slot order.
    SlotLabel("Label1", 1, "Character 1", 23),
    SlotButton("Command12", 1, Save),
    SlotButton("Command4", 1, Restore),
    SlotLabel("Label5", 2, "Character 2", 27),
    SlotButton("Command13", 2, Save),
    SlotButton("Command2", 2, Restore),
    SlotLabel("Label4", 3, "Character 3", 26),
    SlotButton("Command14", 3, Save),
    SlotButton("Command3", 3, Restore),
    SlotLabel("Label3", 4, "Character 4", 25),
    SlotButton("Command15", 4, Save),
    SlotButton("Command5", 4, Restore),
    SlotLabel("Label2", 5, "Character 5", 24),
    SlotButton("Command16", 5, Save),
    SlotButton("Command6", 5, Restore),
    SlotLabel("Label6", 6, "Character 6", 28),
    SlotButton("Command17", 6, Save),
    SlotButton("Command7", 6, Restore),
    SlotLabel("Label10", 7, "Character 7", 32),
    SlotButton("Command18", 7, Save),
    SlotButton("Command8", 7, Restore),
    SlotLabel("Label9", 8, "Character 8", 31),
    SlotButton("Command19", 8, Save),
    SlotButton("Command9", 8, Restore),
    SlotLabel("Label8", 9, "Character 9", 30),
    SlotButton("Command20", 9, Save),
    SlotButton("Command10", 9, Restore),
    SlotLabel("Label7", 10, "Character 10", 29),
    SlotButton("Command21", 10, Save),
    SlotButton("Command11", 10, Restore),
};

// Nine rows written out and three for each of the ten slots. Adding or removing a control means
// changing this number as well.
static_assert(kForm1Layout.size() == 39);

} // namespace

std::span<const ControlLayout> Form1Layout() {
    // The view stays valid for the life of the program, since the table has static storage.
    return kForm1Layout;
}

} // namespace quorvale
