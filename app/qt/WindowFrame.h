#pragma once

#include <QMargins>

class QWidget;

namespace quorvale {

// The border and title bar around the client area of `window`, a top-level window that has been
// created but need not be on the screen yet, in device pixels: those the window manager draws the
// frame in, which Qt's own pixels are a multiple of when it scales. Qt learns the frame of an X11
// window only once the window manager has put it on the screen; so before that, where the window
// manager can tell it beforehand (_NET_REQUEST_FRAME_EXTENTS), it is asked. Otherwise, and on other
// systems, the frame is what Qt knows of it: none on an X server without a window manager.
QMargins WindowFrame(QWidget& window);

} // namespace quorvale
