/*
 * Checks CenteredOrigin against a table of screen and window sizes, comparing left and top
 * separately under a trace that names the row.
 */
#include "app/Centering.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// Where a window of a given outer size lands on screens of several sizes.

struct CenteringCase {
    const char* what;
    PixelSize screen;
    PixelSize window;
    PixelPoint origin;
};

// Each origin is half the leftover, rounded down even below zero: 768 - 149 = 619 gives 309, and
// 100 - 149 = -49 gives -25, not -24.
const CenteringCase kCases[] = {
    {"full HD, window with border", {1920, 1080}, {554, 178}, {683, 451}},
    {"odd leftover height, halved to the pixel before", {1366, 768}, {548, 149}, {409, 309}},
    {"screen as large as the window", {548, 149}, {548, 149}, {0, 0}},
    {"screen narrower and lower than the window", {500, 100}, {548, 149}, {-24, -25}},
    {"tiny screen", {1, 1}, {548, 149}, {-274, -74}},
};

TEST(CenteringTest, windowLandsInTheMiddleOfTheScreen) {
    for (const CenteringCase& row : kCases) {
        SCOPED_TRACE(row.what);
        const PixelPoint placed = CenteredOrigin(row.screen, row.window);
        EXPECT_EQ(placed.x, row.origin.x);
        EXPECT_EQ(placed.y, row.origin.y);
    }
}

} // namespace
} // namespace quorvale
