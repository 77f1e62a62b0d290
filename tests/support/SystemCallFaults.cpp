#include "tests/support/SystemCallFaults.h"

#include "tests/support/ProgramStandIns.h"

#include <cstdlib>

namespace quorvale::test {

std::vector<std::string> Injecting(const std::vector<std::string>& injections) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS"); // NOLINT(concurrency-mt-unsafe)
    std::string calls;
    for (const std::string& injection : injections)
        calls += (calls.empty() ? "" : ",") + injection.substr(0, injection.find(':'));
    const std::string leaksUnchecked =
        "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    std::vector<std::string> command = {
        "env", leaksUnchecked, "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls};
    for (const std::string& injection : injections)
        command.insert(command.end(), {"-e", "inject=" + injection});
    return command;
}

std::string CannotInjectReason() {
    return RunProgram({"strace", "-o", "/dev/null", "true"}).status == 0
               ? std::string()
               : "strace cannot trace a program here";
}

} // namespace quorvale::test
