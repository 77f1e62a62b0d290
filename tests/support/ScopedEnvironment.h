#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvale::test {

// The separator of the folders in PATH on this system.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// The environment variable `name` in UTF-8, none when it is not set. The tests change the
// environment on their one thread, before any program is started.
std::optional<std::string> ReadVariable(const std::string& name);
// Sets the variable `name` to `value`, or removes it for none.
void WriteVariable(const std::string& name, const std::optional<std::string>& value);

// Sets the environment variable `name` for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Sets PATH for the life of the object.
class ScopedPath : public ScopedEnvironment {
public:
    explicit ScopedPath(const std::string& value)
        : ScopedEnvironment("PATH", value) {}
};

// PATH with `folder` in front.
std::string InFrontOfPath(const std::filesystem::path& folder);

} // namespace quorvale::test
