/*
 * Centres a window by halving the twips left over on each axis, then turning each half into a
 * whole pixel.
 */
#include "app/Centering.h"

#include "app/Twips.h"

#include <cmath>

namespace quorvale {
namespace {

float CenteredEdge(int screenPixels, int windowPixels, int dpi) {
    return (TwipsFromPixels(screenPixels, dpi) - TwipsFromPixels(windowPixels, dpi)) / 2;
}

int PixelAtOrBefore(float twips, int dpi) {
    // Floor rather than a bare cast, which would turn -0.5 into 0 instead of -1.
    return static_cast<int>(std::floor(twips * static_cast<float>(dpi) / kTwipsPerInch));
}

} // namespace

PixelPoint CenteredOrigin(PixelSize screen, PixelSize window, int dpi) {
    return {PixelAtOrBefore(CenteredEdge(screen.width, window.width, dpi), dpi),
            PixelAtOrBefore(CenteredEdge(screen.height, window.height, dpi), dpi)};
}

} // namespace quorvale
