#pragma once

class QWidget;

namespace quorvale {

// Moves `form` into the middle of its whole screen (task bars do not count), by its outer size
// with border and title bar. The window keeps its size.
void CenterForm(QWidget& form);

} // namespace quorvale
