/*
 * Turns each request made through FormServices into a call on the message boxes or the progress
 * bar, which are held by reference and so must outlive this object, as must the window.
 */
#include "app/qt/WindowServices.h"

#include "app/qt/MessageBoxes.h"

#include <QProgressBar>
#include <cmath>
#include <stdexcept>

namespace quorvale {

WindowServices::WindowServices(QWidget& window, QProgressBar& progressBar, MessageBoxes& boxes,
                               SystemServices& system)
    : FormServices(system)
    , window_(window)
    , progressBar_(progressBar)
    , boxes_(boxes) {}

int WindowServices::askUser(const std::string& prompt, int style, const std::string& title) {
    // Refused before a box opens, so that an unknown style is never shown with the wrong icon or
    // buttons.
    if (style != kAskStyleOkCancelCritical)
        throw std::invalid_argument("unknown message box style " + std::to_string(style));
    const QMessageBox::StandardButton answer =
        boxes_.show(&window_, {QMessageBox::Critical, QString::fromStdString(title),
                               QString::fromStdString(prompt),
                               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
    // Only an explicit OK counts as consent; whatever else the box returns becomes Cancel.
    return answer == QMessageBox::Ok ? kAnswerOk : kAnswerCancel;
}

void WindowServices::setProgress(float value) {
    // Rounds to the nearest whole number: 49.6 gives 50, where the cast alone would give 49.
    progressBar_.setValue(static_cast<int>(std::lround(value)));
    progressBar_.repaint();
}

void WindowServices::warn(const std::string& message, const std::string& title) {
    boxes_.show(&window_, {QMessageBox::Warning, QString::fromStdString(title),
                           QString::fromStdString(message), QMessageBox::Ok, QMessageBox::Ok});
}

void WindowServices::showFailure(const std::string& text) {
    boxes_.show(&window_, {QMessageBox::Critical, kProgramTitle, QString::fromStdString(text),
                           QMessageBox::Ok, QMessageBox::Ok});
}

} // namespace quorvale
