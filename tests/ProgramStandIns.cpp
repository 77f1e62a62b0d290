/*
 * Lets a test put a shell script where a program would be looked for and read back what it wrote.
 * The usual path is to write the script, put its folder in front of PATH through a ScopedPath,
 * start it, and poll its output file. PATH belongs to the whole process, so overlapping ScopedPath
 * objects must end in reverse order of creation, as nested scopes do.
 */
#include "ProgramStandIns.h"

#include "TestFolder.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace quorvale::test {

namespace fs = std::filesystem;

namespace {

// The tests change the environment on their one thread, before any program is started.
std::string CurrentPath() {
    const char* path = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    return path ? path : "";
}

void SetPath(const std::string& value) {
    ::setenv("PATH", value.c_str(), 1); // NOLINT(concurrency-mt-unsafe)
}

} // namespace

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

std::vector<std::string> LinesOnceThere(const fs::path& path, std::size_t count) {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 500 && lines.size() < count; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Each pass reads the file afresh, since the last one may have caught it half written.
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

ScopedPath::ScopedPath(const std::string& value)
    : saved_(CurrentPath()) {
    SetPath(value);
}

ScopedPath::~ScopedPath() {
    SetPath(saved_);
}

std::string InFrontOfPath(const fs::path& folder) {
    return fs::absolute(folder).string() + ":" + CurrentPath();
}

} // namespace quorvale::test
