// The least a Qt Widgets program can do to put a window like Quorvale's on the screen: one titled,
// fixed-size QWidget of the same client size, shown. Quorvale's start-up and memory are measured
// against it.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.setFixedSize(548, 149);
    window.show();
    return QApplication::exec();
}
