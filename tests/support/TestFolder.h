#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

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

// `path` in UTF-8, as the program names paths.
std::string Utf8(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A tree of files: each path relative to its top with what it holds.
using Files = std::map<std::string, std::string>;

// Every file below `folder` with its bytes, every folder with an empty text and a trailing
// separator, every link with its target, keyed by the path relative to `folder`.
Files Snapshot(const std::filesystem::path& folder = ".");

// The number of the Failure that `work` raised, or 0 when it raised none.
int FailureOf(const std::function<void()>& work);
// The description of the Failure that `work` raised, or "" when it raised none.
std::string FailureDescriptionOf(const std::function<void()>& work);
// The number of the Failure that copying `source` to `destination` raised, or 0.
int CopyFailure(const std::string& source, const std::string& destination);
// The number of the Failure that making the folder `path` raised, or 0.
int MakeFolderFailure(const std::string& path);

inline constexpr std::size_t kKiB = 1024;

// Bytes of `size`, different for every `seed`.
std::string Bytes(std::size_t size, unsigned seed);

// The game's eight settings files as the slots name them, each once, in the order the slots meet
// them.
std::vector<std::string> GameFiles();

// Thrown by a test's services where the real ones would end the process, so that the test
// process lives on.
struct ProgramEnded : std::exception {
    const char* what() const noexcept override { return "the program ends here"; }
};

#ifndef _WIN32
// What follows acts on POSIX users and mounts, which have no Windows counterpart.

bool IsRoot();

// Sets the file-creation mask for the life of the object.
class ScopedCreationMask {
public:
    explicit ScopedCreationMask(mode_t mask)
        : saved_(::umask(mask)) {}
    ScopedCreationMask(const ScopedCreationMask&) = delete;
    ScopedCreationMask& operator=(const ScopedCreationMask&) = delete;
    ~ScopedCreationMask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Runs `work` in a child process as the user `user` with the primary group `group` and the
// supplementary `groups`, so that file permissions apply to it. Needs root. Gives what `work`
// returned (0 to 255), 255 when the child cannot become that user.
int AsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
           const std::function<int()>& work);

// The user "nobody" and its group "nogroup".
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Runs `work` as the unprivileged user "nobody" in a child process when this process is root,
// so that file permissions apply to it; directly otherwise. Gives what `work` returned (0 to 255).
int AsUnprivilegedUser(const std::function<int()>& work);

// A user of its own, with a group of its own of the same name, made with useradd for the life of
// the object and removed afterwards. Needs root; made() tells whether it worked, and why not.
class SystemUser {
public:
    SystemUser();
    SystemUser(const SystemUser&) = delete;
    SystemUser& operator=(const SystemUser&) = delete;
    ~SystemUser();

    bool made() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

private:
    std::string name_;
    std::string why_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Moves this process into a mount namespace of its own, once, so that its mounts go with it.
// Gives why it cannot (it needs root), or nothing.
std::string EnterPrivateMounts();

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

// A FAT file system of `bytes` in an image beside `folder`, mounted over it in this process's
// mount namespace: with the kernel's vfat where it has one, through fusefat otherwise. It keeps
// no owners, permission bits or extended attributes. Needs root; mounted() tells whether it
// worked, and why not.
class FatDisk {
public:
    FatDisk(const std::filesystem::path& folder, std::size_t bytes);
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;
    ~FatDisk();

    bool mounted() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }

private:
    std::filesystem::path folder_;
    std::string why_;
};

// A file system made by the command `mkfs` (such as {"mkfs.btrfs", "-q", "-f"}) in an image of
// `bytes` beside `folder`, mounted over it through a loop device in this process's mount
// namespace. Needs root; mounted() tells whether it worked, and why not.
class LoopDisk {
public:
    LoopDisk(const std::filesystem::path& folder, std::size_t bytes,
             const std::vector<std::string>& mkfs);
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;
    ~LoopDisk();

    bool mounted() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }

private:
    std::filesystem::path folder_;
    std::string why_;
};

#endif

} // namespace quorvale::test
