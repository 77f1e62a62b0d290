/*
 * Runs a click's work and turns what it throws into the text of a critical box over the services'
 * window, worded by the kind of exception.
 */
#include "ClickGuard.h"

#include "Failure.h"
#include "MessageBoxes.h"
#include "WindowServices.h"

#include <string>

namespace quorvale {
namespace {

void Report(WindowServices& services, const std::string& text) {
    services.boxes().show(services.window(),
                          {QMessageBox::Critical, kProgramTitle, QString::fromStdString(text),
                           QMessageBox::Ok, QMessageBox::Ok});
}

// Such as "Failure 75: Path/File access error (File exists)".
std::string FailureReport(const Failure& failure) {
    return "Failure " + std::to_string(failure.number()) + ": " + failure.description();
}

} // namespace

void RunClick(WindowServices& services, const std::function<void()>& work) {
    try {
        // Handlers are tried in order, so Failure stands before the general ones to keep its
        // number in the text.
        work();
    } catch (const Failure& failure) {
        Report(services, FailureReport(failure));
    } catch (const std::exception& exception) {
        Report(services, std::string("Unexpected failure: ") + exception.what());
    } catch (...) {
        Report(services, "Unexpected failure of an unknown kind");
    }
}

} // namespace quorvale
