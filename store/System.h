#pragma once

#include "platform/FileTimes.h"
#include "platform/Process.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvale {

// What the program asks of the system: the file services, the times of files, the pause between
// the steps of a transfer, the folder it was started in, the start of the game and the end of the
// program. PlatformSystem carries each out; a test replaces one to record it, fail it or slow it
// down.
class System {
public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    virtual void copyFile(const std::string& source, const std::string& destination) = 0;
    virtual void makeFolder(const std::string& path) = 0;
    // Flushes the entries of the folder `path` after copies into it; never fails.
    virtual void flushFolder(const std::string& path) = 0;
    // When the file at `path` was last written, or nothing when there is no file there (or only a
    // folder).
    virtual std::optional<FileTime> lastWritten(const std::string& path) = 0;
    virtual void pause() = 0;
    // The folder the program was started in, its current directory, absolute (see CurrentFolder).
    virtual std::string currentFolder() = 0;
    // Starts `command` without waiting for it; gives the new process's id.
    virtual std::int64_t startProgram(const std::string& command, ShowMode show) = 0;
    // Ends the program at once; nothing after the call runs.
    [[noreturn]] virtual void endProgram() = 0;
};

// The system itself: each call goes to the platform's service of that name.
class PlatformSystem : public System {
public:
    void copyFile(const std::string& source, const std::string& destination) override;
    void makeFolder(const std::string& path) override;
    void flushFolder(const std::string& path) override;
    std::optional<FileTime> lastWritten(const std::string& path) override;
    void pause() override;
    std::string currentFolder() override;
    std::int64_t startProgram(const std::string& command, ShowMode show) override;
    [[noreturn]] void endProgram() override;
};

} // namespace quorvale
