#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvale::test {

// Writes an executable shell script standing in for a program.
void WriteScript(const std::filesystem::path& path, const std::string& body);

// The lines of `path` once it holds at least `count` of them, waiting up to five seconds: a
// program started a moment ago writes it on its own time.
std::vector<std::string> LinesOnceThere(const std::filesystem::path& path, std::size_t count);

// What a program run to its end gave: its exit status (128 and the number of the signal that
// ended it, as a shell gives it) and what it wrote to its standard output.
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program `arguments[0]`, found on PATH, with the arguments after it, and waits for it.
// Its standard error goes to /dev/null.
ProgramRun RunProgram(const std::vector<std::string>& arguments);

} // namespace quorvale::test
