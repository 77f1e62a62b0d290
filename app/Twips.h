#pragma once

namespace quorvale {

// Places and sizes of the window are kept in twips, 1/1440 inch. Qt's device-independent pixel
// is 1/96 inch, so 15 twips make one of them and Qt scales the window on other densities.
inline constexpr int kTwipsPerPixel = 15;

constexpr int PixelsFromTwips(int twips) {
    return twips / kTwipsPerPixel;
}

constexpr float TwipsFromPixels(int pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel);
}

} // namespace quorvale
