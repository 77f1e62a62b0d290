/*
 * Forwards each System call to a platform function, keeping no state and catching nothing, so an
 * exception thrown there reaches the caller as it is.
 */
#include "store/System.h"

#include "platform/FileServices.h"
#include "platform/Pause.h"

namespace quorvale {

void PlatformSystem::copyFile(const std::string& source, const std::string& destination) {
    CopyFile(source, destination);
}

void PlatformSystem::makeFolder(const std::string& path) {
    MakeFolder(path);
}

void PlatformSystem::flushFolder(const std::string& path) {
    FlushFolder(path);
}

std::optional<FileTime> PlatformSystem::lastWritten(const std::string& path) {
    return LastWritten(path);
}

void PlatformSystem::pause() {
    BusyPause();
}

std::string PlatformSystem::currentFolder() {
    return CurrentFolder();
}

std::int64_t PlatformSystem::startProgram(const std::string& command, ShowMode show) {
    return StartProgram(command, show);
}

// Declared [[noreturn]], so EndProgram must not come back: returning from here would be undefined
// behaviour.
void PlatformSystem::endProgram() {
    EndProgram();
}

} // namespace quorvale
