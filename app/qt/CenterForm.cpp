#include "app/qt/CenterForm.h"

#include "app/Centering.h"
#include "app/qt/WindowFrame.h"

#include <QScreen>
#include <QWidget>

namespace quorvale {

void CenterForm(QWidget& form) {
    const QRect screen = form.screen()->geometry();
    const QRect client = form.geometry();
    const QRect outer = client.marginsAdded(WindowFrame(form));
    const PixelPoint origin =
        CenteredOrigin({screen.width(), screen.height()}, {outer.width(), outer.height()});
    // The client area is placed, since that is what the window system is told before the window
    // is mapped; it moves with the outer corner, and the frame goes round it there.
    form.setGeometry(
        client.translated(screen.x() + origin.x - outer.x(), screen.y() + origin.y - outer.y()));
}

} // namespace quorvale
