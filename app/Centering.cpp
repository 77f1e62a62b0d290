#include "Centering.h"

#include "Twips.h"

#include <cmath>

namespace quorvale {
namespace {

float CenteredEdge(int screenPixels, int windowPixels) {
    return (TwipsFromPixels(screenPixels) - TwipsFromPixels(windowPixels)) / 2;
}

int PixelAtOrBefore(float twips) {
    return static_cast<int>(std::floor(twips / static_cast<float>(kTwipsPerPixel)));
}

} // namespace

PixelPoint CenteredOrigin(PixelSize screen, PixelSize window) {
    return {PixelAtOrBefore(CenteredEdge(screen.width, window.width)),
            PixelAtOrBefore(CenteredEdge(screen.height, window.height))};
}

} // namespace quorvale
