#pragma once

#include <cstdint>
#include <string>

namespace quorvale {

// Window-show mode: the new window opens at its normal size and place without taking the focus.
inline constexpr int kShowNoActivate = 4;

// Starts `command`, a program file in the current directory, in the current directory with no
// arguments, and returns without waiting for it; it runs on after this program ends. Gives the
// new process's id. Raises Failure: 53 when there is no such file.
std::int64_t StartProgram(const std::string& command, int showMode);

// Ends this process at once; nothing after the call runs.
[[noreturn]] void EndProgram();

} // namespace quorvale
