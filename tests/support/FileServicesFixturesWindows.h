#pragma once

// What the tests of the Windows file services share: waiting for what another program does, the
// programs built beside the tests started and killed, the names in a folder as Windows lists them,
// and files that another program holds open.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <windows.h>

namespace quorvale::test {

// Waits, up to a minute, until `done` holds; gives whether it did.
bool Eventually(const std::function<bool()>& done);

// A program built beside the tests, started with `arguments` in the current folder and killed
// at the end of the object's life if it still runs.
class StartedProgram {
public:
    StartedProgram(const char* program, const std::wstring& arguments);
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram();

    bool started() const { return started_; }
    bool running() const;
    // Ends the program at once, as the task manager or a shutdown does, and waits for its end.
    void kill();
    // Waits for the program to end by itself and gives its exit code.
    DWORD exitCode();

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// The names in `folder`, hidden ones among them, but "." and "..".
std::set<std::wstring> NamesIn(const std::filesystem::path& folder);

// A file that another program holds open for `access` (reading and writing unless given),
// letting others do only what `sharing` allows.
class HeldFile {
public:
    HeldFile(const std::filesystem::path& path, DWORD sharing,
             DWORD access = GENERIC_READ | GENERIC_WRITE);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

} // namespace quorvale::test
