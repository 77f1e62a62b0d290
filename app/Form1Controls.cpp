/*
 * Answers questions about Form1's layout table by searching, filtering and sorting row indexes
 * rather than copying controls. Controls and containers are linked by name: ContainersOf follows
 * the names outward to add up places and measure depth, and RowsIn goes inward to find what a
 * container holds. The ordering functions put their rules into sort keys. Nothing is kept between
 * calls.
 */
#include "app/Form1Controls.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <tuple>

namespace quorvale {
namespace {

std::vector<std::size_t> AllRows() {
    std::vector<std::size_t> rows(Form1Layout().size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    return rows;
}

std::size_t RowOfRole(ButtonRole role) {
    const auto layout = Form1Layout();
    // Needs a button of that role in the table: with none, the result would be the table's size,
    // which is no row.
    return static_cast<std::size_t>(std::ranges::find(layout, role, &ControlLayout::role) -
                                    layout.begin());
}

std::vector<std::size_t> RowsIn(std::string_view container) {
    std::vector<std::size_t> rows;
    std::ranges::copy_if(AllRows(), std::back_inserter(rows), [container](std::size_t row) {
        return std::string_view(Form1Layout()[row].container) == container;
    });
    return rows;
}

// The row of the control of that name in `layout`.
std::optional<std::size_t> RowIn(std::span<const ControlLayout> layout, std::string_view name) {
    const auto row = std::ranges::find(layout, name, &ControlLayout::name);
    if (row == layout.end())
        return std::nullopt;
    return static_cast<std::size_t>(row - layout.begin());
}

// The controls of `layout` that hold `control`, from the innermost out; none for a control on the
// window.
std::vector<const ControlLayout*> ContainersOf(const ControlLayout& control,
                                               std::span<const ControlLayout> layout) {
    std::vector<const ControlLayout*> containers;
    // Ends at the first container name that has no row, as "Form1" has none. Label1 yields Frame1
    // and then stops. Containers must not hold each other in a circle, or the loop would not end.
    for (auto row = RowIn(layout, control.container); row;
         row = RowIn(layout, containers.back()->container))
        containers.push_back(&layout[*row]);
    return containers;
}

} // namespace

std::optional<std::size_t> RowOf(std::string_view name) {
    return RowIn(Form1Layout(), name);
}

std::size_t DefaultButtonRow() {
    return RowOfRole(ButtonRole::Default);
}

std::size_t CancelButtonRow() {
    return RowOfRole(ButtonRole::Cancel);
}

std::vector<std::size_t> TabOrder() {
    std::vector<std::size_t> rows = AllRows();
    // The sort is not stable, so the order is definite only because no two rows share a tab index.
    std::ranges::sort(rows, {}, [](std::size_t row) { return Form1Layout()[row].tabIndex; });
    return rows;
}

std::vector<std::size_t> StackingOrder() {
    std::vector<std::size_t> rows = AllRows();
    std::ranges::sort(rows, {}, [](std::size_t row) {
        const ControlLayout& control = Form1Layout()[row];
        const bool button = control.kind == ControlKind::Button;
        // Buttons get one common depth, so that tab order alone ranks them, whether they stand on
        // the window or in a frame.
        const int depth =
            button ? 0 : static_cast<int>(ContainersOf(control, Form1Layout()).size());
        // False sorts before true, which puts buttons first, and the negated depth puts inner
        // controls before outer ones. Label1 (true, -1, 23) comes above Frame1 (true, 0, 22)
        // despite its higher tab index.
        return std::tuple(!button, -depth, control.tabIndex);
    });
    return rows;
}

PixelRect PlaceInContainer(const ControlLayout& control, int dpi) {
    const TwipRect& place = control.place;
    return {PixelsFromTwips(place.left, dpi), PixelsFromTwips(place.top, dpi),
            PixelsFromTwips(place.width, dpi), PixelsFromTwips(place.height, dpi)};
}

PixelRect PlaceInWindow(const ControlLayout& control, int dpi,
                        std::span<const ControlLayout> layout) {
    PixelRect place = PlaceInContainer(control, dpi);
    // Each offset is rounded down by itself before adding: at 96 dpi, 25 twips inside 25 twips
    // give 1 + 1 = 2 pixels, where 50 twips at once would give 3.
    for (const ControlLayout* container : ContainersOf(control, layout)) {
        place.left += PixelsFromTwips(container->place.left, dpi);
        place.top += PixelsFromTwips(container->place.top, dpi);
    }
    return place;
}

std::string AccessibleName(const ControlLayout& control) {
    if (control.kind == ControlKind::ProgressBar)
        return std::string_view(control.caption).empty() ? "Progress" : control.caption;
    // Slot labels stop here too: they have a slot but no click, and their caption already names
    // it.
    if (control.click != Click::TransferSlot)
        return {};
    return std::string(control.caption) + ' ' + CharacterSlot(control.slot).caption();
}

AccessibleRole AccessibleRoleOf(const ControlLayout& control) {
    if (control.kind != ControlKind::Frame)
        return AccessibleRole::OfItsKind;
    return RowsIn(control.name).empty() ? AccessibleRole::Separator : AccessibleRole::Grouping;
}

std::vector<std::size_t> ReadingOrder(std::string_view container) {
    // Where each control is read: its column, then its row by the bottom edge, then its left edge.
    struct Reading {
        int column = 0;
        int bottom;
        int left;
        std::size_t row;
    };
    std::vector<Reading> readings;
    for (std::size_t row : RowsIn(container)) {
        const TwipRect& place = Form1Layout()[row].place;
        readings.push_back({.bottom = place.top + place.height, .left = place.left, .row = row});
    }
    // From the left, a control that begins where all before it have ended begins a new column.
    std::ranges::sort(readings, {}, &Reading::left);
    // These starting values make the first control open column 0 wherever it stands.
    int column = -1;
    int reach = std::numeric_limits<int>::min();
    for (Reading& reading : readings) {
        // In Frame1 the first slots' controls reach 2895, so Frame2 at 3000 opens column 1 and
        // reaches 3015, and the labels at 3120 open column 2.
        if (reading.left >= reach)
            ++column;
        reading.column = column;
        // The maximum keeps a narrow control from pulling back the reach of a wider one before it.
        reach = std::max(reach, reading.left + Form1Layout()[reading.row].place.width);
    }
    std::ranges::sort(readings, {}, [](const Reading& reading) {
        return std::tuple(reading.column, reading.bottom, reading.left, reading.row);
    });
    std::vector<std::size_t> rows;
    rows.reserve(readings.size());
    for (const Reading& reading : readings)
        rows.push_back(reading.row);
    return rows;
}

} // namespace quorvale
