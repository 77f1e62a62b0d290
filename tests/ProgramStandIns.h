#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvale::test {

// Writes an executable shell script standing in for a program.
void WriteScript(const std::filesystem::path& path, const std::string& body);

// The lines of `path` once it holds at least `count` of them, waiting up to five seconds: a
// program started a moment ago writes it on its own time.
std::vector<std::string> LinesOnceThere(const std::filesystem::path& path, std::size_t count);

// Sets PATH for the life of the object.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value);
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;
    ~ScopedPath();

private:
    std::string saved_;
};

// PATH with `folder` in front.
std::string InFrontOfPath(const std::filesystem::path& folder);

} // namespace quorvale::test
