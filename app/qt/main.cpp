#include "app/qt/Form1.h"
#include "app/qt/MessageBoxes.h"
#include "app/qt/StartUpMessages.h"
#include "store/System.h"

#include <QApplication>
#include <algorithm>

int main(int argc, char* argv[]) {
    // The program takes no command line, and Qt is given none of it but the program's name, so
    // that Qt's own options (-platform, -qwindowgeometry, -qwindowtitle...) cannot change the
    // window. QApplication keeps these two for its whole life.
    int qtArgc = std::min(argc, 1);
    char* qtArgv[] = {qtArgc > 0 ? argv[0] : nullptr, nullptr};
    quorvale::HoldStartUpMessages();
    QApplication application(qtArgc, qtArgv);
    quorvale::PassOnStartUpMessages();
    quorvale::MessageBoxes boxes;
    quorvale::PlatformSystem system;
    quorvale::Form1 form(boxes, system);
    form.show();
    // Closing the only window ends the program.
    return QApplication::exec();
}
