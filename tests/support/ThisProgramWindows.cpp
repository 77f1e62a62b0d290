/*
 * Wraps the Windows calls for the program's path and its environment variables, whose values are
 * read back as UTF-8.
 */
#include "tests/support/ThisProgramWindows.h"

#include "platform/FailureWindows.h"
#include "tests/support/ScopedEnvironment.h"

#include <string>

namespace quorvale::test {

std::filesystem::path ThisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> ReadVariable(const std::string& name) {
    const std::wstring wideName = Widen(name);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    // The first size counts the terminating null, this result does not: "abc" shrinks from 4 to 3,
    // an empty variable from 1 to 0.
    value.resize(::GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
    const std::u8string utf8 = std::filesystem::path(value).u8string();
    return std::string(utf8.begin(), utf8.end());
}

// No value removes the variable.
void WriteVariable(const std::string& name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableW(Widen(name).c_str(), value ? Widen(*value).c_str() : nullptr);
}

} // namespace quorvale::test
