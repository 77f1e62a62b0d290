#pragma once

#include <string>
#include <vector>

namespace quorvale::test {

// The command that runs a program under strace with the system-call `injections` given (strace's
// -e inject=...), so that the chosen call of a real run fails, stops short or brings a signal. The
// program and its arguments follow it. The leak check of the sanitizer build cannot work under
// ptrace, so it is left to the runs without strace.
std::vector<std::string> Injecting(const std::vector<std::string>& injections);

// The command that runs a program under strace, writing each of the system `calls` it makes (a
// list for strace's -e trace=...) into the file `log`, with the paths of the descriptors they
// take. The program and its arguments follow it.
std::vector<std::string> Tracing(const std::string& calls, const std::string& log);

// Why strace cannot fail a program's calls here, or nothing when it can.
std::string CannotInjectReason();

} // namespace quorvale::test
