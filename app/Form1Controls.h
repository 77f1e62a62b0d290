#pragma once

#include "app/Form1Layout.h"
#include "app/Twips.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// What both windows decide from the layout table, so that each only makes its controls. A row is
// a control's index in Form1Layout().

struct PixelRect {
    int left;
    int top;
    int width;
    int height;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The row of the control of that designer name, if there is one.
std::optional<std::size_t> RowOf(std::string_view name);

// Command1, which Enter clicks when the focus is on no button, and Command22, which Esc clicks
// wherever the focus is.
std::size_t DefaultButtonRow();
std::size_t CancelButtonRow();

// Every row, lowest tab index first.
std::vector<std::size_t> TabOrder();

// Every row, topmost first: the buttons in tab order, so that a button takes the click where a
// label's box runs under it; below them each other control above the container that holds it, so
// that no frame hides what it holds.
std::vector<std::size_t> StackingOrder();

// The control's place and size in whole pixels at `dpi`, in its container's client area and in
// the window's, where each of its containers in `layout` stands at its own place in whole pixels,
// as a toolkit places a child in its parent. A size that follows the text or the picture is the
// toolkit's to measure.
PixelRect PlaceInContainer(const ControlLayout& control, int dpi = kStandardDpi);
PixelRect PlaceInWindow(const ControlLayout& control, int dpi = kStandardDpi,
                        std::span<const ControlLayout> layout = Form1Layout());

// The name a screen reader gives the control: a slot button's caption alone does not tell the
// twenty apart, so it is followed by its slot's caption ("Save Character 3"); the bar, which shows
// no text, is named by its caption, or "Progress" without one, so that its value is told with what
// it is the value of. Empty for every other control, which the toolkit names by its caption.
std::string AccessibleName(const ControlLayout& control);

// What a screen reader is told a control is, where it is not what the toolkit tells of the kind.
enum class AccessibleRole {
    OfItsKind, // a button, a label, a picture or a bar, as the toolkit tells it
    Grouping,  // a frame that holds controls: a panel within the window, not a window of its own
    Separator, // a frame that holds none, which only draws a line between columns
};
AccessibleRole AccessibleRoleOf(const ControlLayout& control);

// The rows that `container` ("Form1" or a frame) holds, in the order a sighted player reads them:
// column by column from the left, and down each column row by row, each row from the left. A
// column is a run of controls whose widths overlap, so that a line drawn between two columns is
// one of its own; the controls of a row share their bottom edge, as a label stands lower than its
// buttons so that the two end on one line.
std::vector<std::size_t> ReadingOrder(std::string_view container);

} // namespace quorvale
