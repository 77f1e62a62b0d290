#include "Form1.h"
#include "MessageBoxes.h"
#include "WindowServices.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quorvale::MessageBoxes boxes;
    quorvale::WindowServices services(boxes);
    quorvale::Form1 form(services);
    form.show();
    // Closing the only window ends the program.
    return QApplication::exec();
}
