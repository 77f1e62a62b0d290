/*
 * Runs programs for tests on POSIX systems: environment variables through getenv and setenv,
 * executable shell scripts, and child processes by fork and exec. A child takes the environment as
 * it stands at the fork, so variables have to be set before RunProgram is called. Its output comes
 * back through a pipe, while lines that a program still running writes to a file are polled for.
 */
#include "tests/support/ProgramStandIns.h"

#include "tests/support/TestFolder.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvale::test {

namespace fs = std::filesystem;

std::optional<std::string> ReadVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str()); // NOLINT(concurrency-mt-unsafe)
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void WriteVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    else
        ::unsetenv(name.c_str()); // NOLINT(concurrency-mt-unsafe)
}

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

std::vector<std::string> LinesOnceThere(const fs::path& path, std::size_t count) {
    std::vector<std::string> lines;
    // 500 attempts of 10 ms make the five seconds. Each one reads the file anew, and when time
    // runs out the lines of the last attempt come back, fewer than `count`.
    for (int attempt = 0; attempt < 500 && lines.size() < count; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines.clear();
        std::error_code error;
        if (fs::exists(path, error)) {
            std::istringstream text(ReadFile(path));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
        }
    }
    return lines;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp finds the end of the arguments by this null.
    argv.push_back(nullptr);
    int output[2];
    // Both ends close in the child at exec. The copy that dup2 makes on standard output does not
    // carry the flag and stays open.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ProgramRun run;
    char buffer[4096];
    // Read to the end before waiting: a program that fills the pipe would otherwise block while
    // this side waits for its exit. The end comes only because the writing end was closed here
    // first.
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    // An exit with 3 gives 3, an end by signal 9 gives 128 + 9 = 137, and a program that cannot be
    // executed gives 127. After a failed fork the status stays -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace quorvale::test
