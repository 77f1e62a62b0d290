#pragma once

#include "platform/Process.h"

#include <cstdint>
#include <string>

namespace quorvale {

// What the window's clicks ask of the system: the file services, the pause between the steps of a
// transfer, the start of the game and the end of the program. Each call is the platform's own; a
// test overrides one to record it, fail it or slow it down.
class SystemServices {
public:
    SystemServices() = default;
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;
    virtual ~SystemServices() = default;

    virtual void copyFile(const std::string& source, const std::string& destination);
    virtual void makeFolder(const std::string& path);
    virtual void pause();
    // Starts `command` without waiting for it; gives the new process's id.
    virtual std::int64_t startProgram(const std::string& command, ShowMode show);
    [[noreturn]] virtual void endProgram();
};

} // namespace quorvale
