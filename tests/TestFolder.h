#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace quorvale::test {

// A fresh temporary folder that is the current directory for the life of the object, as the game
// folder is for the program. It is removed afterwards, whatever modes, flags or attributes a test
// gave it.
class TestFolder {
public:
    TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Every file below `folder` with its bytes, every folder with an empty text and a trailing
// separator, every link with its target, keyed by the path relative to `folder`.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder = ".");

// The number of the Failure that `work` raised, or 0 when it raised none.
int FailureOf(const std::function<void()>& work);

// Bytes of `size`, different for every `seed`.
std::string Bytes(std::size_t size, unsigned seed);

#ifndef _WIN32
// What follows acts on POSIX users and mounts, which have no Windows counterpart.

bool IsRoot();

// Runs `work` as the unprivileged user "nobody" in a child process when this process is root,
// so that file permissions apply to it; directly otherwise. Gives what `work` returned (0 to 255).
int AsUnprivilegedUser(const std::function<int()>& work);

// A small tmpfs mounted over `folder` in a mount namespace of this process's own, so that it
// disappears with the process. Needs root; mounted() tells whether it worked, and why not.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    bool mounted() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }
    // Makes the mounted file system read-only.
    bool makeReadOnly();

private:
    std::filesystem::path folder_;
    std::string why_;
};

#endif

} // namespace quorvale::test
