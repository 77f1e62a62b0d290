#pragma once

#include "app/Form1Layout.h"
#include "tests/support/Recording.h"

#include <string>
#include <vector>

namespace quorvale::test {

// What the window model says a window must do, for the tests of each window to hold it against.

// The calls to the system that a click on `control` makes through the window model alone, with
// nothing copied and no pause.
Events ModelEventsOf(const ControlLayout& control);

// The buttons in the order Tab walks them, from the one after the first round to the first.
std::vector<std::string> TabCycle();

// The designer names of the rows, in their order.
std::vector<std::string> NamesOf(const std::vector<std::size_t>& rows);

} // namespace quorvale::test
