#pragma once

namespace quorvale {

// Places and sizes of the window are kept in twips, 1/1440 inch, and turned into pixels at the
// density of the screen: 15 twips make a pixel at the standard 96 dots per inch.
inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kStandardDpi = 96;

// Whole pixels, rounded down, at `dpi` dots per inch.
constexpr int PixelsFromTwips(int twips, int dpi = kStandardDpi) {
    return twips * dpi / kTwipsPerInch;
}

constexpr float TwipsFromPixels(int pixels, int dpi = kStandardDpi) {
    return static_cast<float>(pixels * kTwipsPerInch) / static_cast<float>(dpi);
}

} // namespace quorvale
