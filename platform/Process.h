#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

// How the started program's first window opens. Each system maps it to its own; a system with no
// such notion passes it over.
enum class ShowMode {
    NoActivate, // at its normal size and place, without taking the focus from this program
};

// Starts `command`, a program file in the current directory, in the current directory with no
// arguments, and returns without waiting for it; it runs on after this program ends. Gives the
// new process's id. Raises Failure: 53 when there is no such file.
std::int64_t StartProgram(const std::string& command, ShowMode show);

// The folder this process runs in, its current directory, as an absolute path in UTF-8: the folder
// it was started in, where it looks for the game's files. Empty when the system cannot tell.
std::string CurrentFolder();

// Ends this process at once; nothing after the call runs.
[[noreturn]] void EndProgram();

} // namespace quorvale
