#include "CenterForm.h"

#include "Centering.h"

#include <QScreen>
#include <QWidget>

namespace quorvale {

void CenterForm(QWidget& form) {
    const QRect screen = form.screen()->geometry();
    const QRect outer = form.frameGeometry();
    const PixelPoint origin =
        CenteredOrigin({screen.width(), screen.height()}, {outer.width(), outer.height()});
    // move() places a top-level window by its outer corner.
    form.move(screen.x() + origin.x, screen.y() + origin.y);
}

} // namespace quorvale
