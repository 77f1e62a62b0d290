#pragma once

#include <windows.h>

namespace quorvale {

// Moves `form` into the middle of the whole screen (task bars do not count), by its outer size
// with border and title bar, at `dpi` dots per inch. The window keeps its size.
void CenterForm(HWND form, int dpi);

} // namespace quorvale
