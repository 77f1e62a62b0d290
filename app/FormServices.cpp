#include "app/FormServices.h"

#include "app/SystemServices.h"

#include <exception>

namespace quorvale {

FormServices::FormServices(SystemServices& system)
    : system_(system) {}

void FormServices::copyFile(const std::string& source, const std::string& destination) {
    system_.copyFile(source, destination);
}

void FormServices::makeFolder(const std::string& path) {
    system_.makeFolder(path);
}

void FormServices::pause() {
    system_.pause();
}

void FormServices::endProgram() {
    system_.endProgram();
    // Not reached: the system's endProgram ends the program or throws, but a virtual call does
    // not tell the compiler so.
    std::terminate();
}

std::int64_t FormServices::startProgram(const std::string& command, ShowMode show) {
    return system_.startProgram(command, show);
}

} // namespace quorvale
