#pragma once

#include "app/Twips.h"

namespace quorvale {

struct PixelSize {
    int width;
    int height;
};

struct PixelPoint {
    int x;
    int y;

    friend bool operator==(PixelPoint, PixelPoint) = default;
};

// Where the outer top-left corner of a window of outer size `window` goes, relative to the
// screen's own top-left corner, so that there is as much screen before the window as after it,
// across and down. Each edge is worked out in twips, where it may fall on a half twip; between two
// pixels it goes to the one before. Nothing is clamped: a window larger than the screen gets a
// negative edge and stands partly off it. Both sizes are in pixels at `dpi` dots per inch.
PixelPoint CenteredOrigin(PixelSize screen, PixelSize window, int dpi = kStandardDpi);

} // namespace quorvale
