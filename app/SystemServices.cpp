/*
 * Passes each service straight on to a platform function, adding no check or handling of its own,
 * so that an exception from the platform call reaches the caller unchanged.
 */
#include "app/SystemServices.h"

#include "platform/FileServices.h"
#include "platform/Process.h"
#include "store/TransferSlot.h"

namespace quorvale {

void SystemServices::copyFile(const std::string& source, const std::string& destination) {
    CopyFile(source, destination);
}

void SystemServices::makeFolder(const std::string& path) {
    MakeFolder(path);
}

void SystemServices::pause() {
    BusyPause();
}

std::int64_t SystemServices::startProgram(const std::string& command, ShowMode show) {
    return StartProgram(command, show);
}

void SystemServices::endProgram() {
    EndProgram();
}

} // namespace quorvale
