#include "app/qt/CenterForm.h"

#include "app/Centering.h"
#include "app/qt/WindowFrame.h"

#include <QScreen>
#include <QWidget>

namespace quorvale {

void CenterForm(QWidget& form) {
    // The middle is worked out in device pixels, which the window manager measures the frame in;
    // Qt's geometry is in its own pixels, each `ratio` device pixels wide when Qt scales.
    const qreal ratio = form.devicePixelRatioF();
    const auto device = [ratio](int pixels) { return qRound(pixels * ratio); };
    const QRect screen = form.screen()->geometry();
    const QRect client = form.geometry();
    const QMargins frame = WindowFrame(form);
    const PixelPoint origin =
        CenteredOrigin({device(screen.width()), device(screen.height())},
                       {device(client.width()) + frame.left() + frame.right(),
                        device(client.height()) + frame.top() + frame.bottom()});
    // The client area is placed, since that is what the window system is told before the window
    // is mapped; it moves with the outer corner, and the frame goes round it there. Between two of
    // Qt's pixels it goes to the nearer.
    const QPoint corner(qRound((origin.x + frame.left()) / ratio),
                        qRound((origin.y + frame.top()) / ratio));
    form.setGeometry(QRect(screen.topLeft() + corner, client.size()));
}

} // namespace quorvale
