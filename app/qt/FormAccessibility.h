#pragma once

namespace quorvale {

// Lets a screen reader read the Form1 window as the window model says: the window is a window, a
// frame that holds controls is a grouping within it and one that holds none a separator, and the
// window and each grouping list their controls in reading order, which the order they stack in is
// not. Every other control is read as Qt tells of its kind. Installed before the window is made;
// its widgets are known by their designer names when a reader first asks for them.
void InstallFormAccessibility();

} // namespace quorvale
