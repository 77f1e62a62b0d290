#include "Form1.h"
#include "MessageBoxes.h"
#include "SystemServices.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quorvale::MessageBoxes boxes;
    quorvale::SystemServices system;
    quorvale::Form1 form(boxes, system);
    form.show();
    // Closing the only window ends the program.
    return QApplication::exec();
}
