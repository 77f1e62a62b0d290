#include "app/Centering.h"

#include <QTest>

namespace quorvale {

// Where a window of a given outer size lands on screens of several sizes.
class CenteringTest : public QObject {
    Q_OBJECT

private slots:
    void window_landsInTheMiddleOfTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("origin");

        QTest::newRow("full HD, window with border")
            << QSize(1920, 1080) << QSize(554, 178) << QPoint(683, 451);
        QTest::newRow("odd leftover height, halved to the pixel before")
            << QSize(1366, 768) << QSize(548, 149) << QPoint(409, 309);
        QTest::newRow("screen as large as the window")
            << QSize(548, 149) << QSize(548, 149) << QPoint(0, 0);
        QTest::newRow("screen narrower and lower than the window")
            << QSize(500, 100) << QSize(548, 149) << QPoint(-24, -25);
        QTest::newRow("tiny screen") << QSize(1, 1) << QSize(548, 149) << QPoint(-274, -74);
    }
    void window_landsInTheMiddleOfTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, origin);

        const PixelPoint placed =
            CenteredOrigin({screen.width(), screen.height()}, {window.width(), window.height()});
        QCOMPARE(QPoint(placed.x, placed.y), origin);
    }
};

} // namespace quorvale

QTEST_APPLESS_MAIN(quorvale::CenteringTest)
#include "CenteringTest.moc"
