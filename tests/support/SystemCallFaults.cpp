/*
 * Builds command lines that put strace in front of a program, either to disturb its system calls
 * or to log them, and finds out whether strace works here. Strace() supplies the common beginning,
 * and the callers add their own options.
 */
#include "tests/support/SystemCallFaults.h"

#include "tests/support/ProgramStandIns.h"

#include <cstdlib>

namespace quorvale::test {

namespace {

// strace, with its options after it, for a program whose leaks are not checked.
std::vector<std::string> Strace(const std::vector<std::string>& options) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS"); // NOLINT(concurrency-mt-unsafe)
    // Of repeated options the sanitizer takes the last, so appending this one leaves the other
    // options in force. env hands the variable to strace, and the traced program inherits it.
    const std::string leaksUnchecked =
        "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    std::vector<std::string> command = {"env", leaksUnchecked, "strace", "-f", "-qq"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

} // namespace

std::vector<std::string> Injecting(const std::vector<std::string>& injections) {
    std::string calls;
    // The name before the first colon is the call to trace: "fsync:error=EIO" and "write:retval=1"
    // give "fsync,write".
    for (const std::string& injection : injections)
        calls += (calls.empty() ? "" : ",") + injection.substr(0, injection.find(':'));
    std::vector<std::string> command = Strace({"-o", "/dev/null", "-e", "trace=" + calls});
    for (const std::string& injection : injections)
        command.insert(command.end(), {"-e", "inject=" + injection});
    return command;
}

std::vector<std::string> Tracing(const std::string& calls, const std::string& log) {
    return Strace({"-y", "-o", log, "-e", "trace=" + calls});
}

std::string CannotInjectReason() {
    // strace passes on the exit status of `true`, which is 0. A missing strace gives 127, so it is
    // reported just like one that may not trace.
    return RunProgram({"strace", "-o", "/dev/null", "true"}).status == 0
               ? std::string()
               : "strace cannot trace a program here";
}

} // namespace quorvale::test
