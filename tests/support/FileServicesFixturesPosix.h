#pragma once

// What the tests of the POSIX file services share: the services in a process of their own, the
// player as a user of the system, who may use a file, kernel settings, inode flags, and a FUSE
// file system that misbehaves.

#include "tests/support/ProgramStandIns.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvale::test {

// The platform's file services in a process of their own, run as `prefix` says (under strace,
// prlimit or another user) with the tool's arguments after it: "copy SOURCE DESTINATION" or
// "make FOLDER".
ProgramRun RunFileServices(std::vector<std::string> prefix,
                           const std::vector<std::string>& arguments);

// Runs the file services as RunFileServices does and sends them the signal `signal` `after` they
// start, however far they got; gives their exit status as RunProgram gives it.
int RunFileServicesEndedBy(int signal, std::chrono::microseconds after,
                           std::vector<std::string> prefix,
                           const std::vector<std::string>& arguments);

// The player in these tests: "nobody", a user who owns neither the folders nor, unless a case
// says so, the files. Runs `work` as that user in a child process (needs root).
int AsPlayer(const std::function<int()>& work);

// Who a file belongs to, who may use it and what it carries, as `ls -n`, getfacl and getfattr
// show it: what a plain overwrite keeps.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string acl;
    std::string origin; // the extended attribute user.origin, empty when it has none

    friend bool operator==(const Ownership&, const Ownership&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Ownership& o) {
        return out << "owner " << o.owner << ", group " << o.group << ", mode " << std::oct
                   << o.mode << std::dec << ", ACL " << o.acl << ", user.origin " << o.origin;
    }
};

Ownership OwnershipOf(const std::filesystem::path& path);

// The bytes of a file as reads give them to its end, whatever size it reports.
std::string ReadToItsEnd(const std::filesystem::path& path);

// The names of the files in `folder` that are a copy's own: ".quorvale" and what follows, its
// temporary files and kept copies of old contents.
std::vector<std::string> CopysOwnFiles(const std::filesystem::path& folder);

// Sets an inode flag such as FS_IMMUTABLE_FL (root only); false where the file system has none.
bool AddFlag(const std::filesystem::path& path, int flag);

// Sets a kernel setting under /proc/sys for the life of the object, and restores the value it
// found.
class ScopedKernelSetting {
public:
    ScopedKernelSetting(std::filesystem::path path, const std::string& value);
    ScopedKernelSetting(const ScopedKernelSetting&) = delete;
    ScopedKernelSetting& operator=(const ScopedKernelSetting&) = delete;
    ~ScopedKernelSetting();

    bool set() const { return set_; }

private:
    bool write(const std::string& value) const;

    std::filesystem::path path_;
    std::string saved_;
    bool set_ = false;
};

// The folder of the user's own that keeps the old contents of a file written in place
// ($XDG_STATE_HOME), fresh and outside the test's folder, for the life of the object. It is open
// to every user, so that a copy run as the player makes the player's own folder in it.
class StateHome {
public:
    StateHome();
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
    ~StateHome();

    const std::filesystem::path& path() const { return path_; }
    // The files that copies keep in it, with their bytes, by their names in its folder
    // "quorvale".
    Files kept() const;

private:
    std::filesystem::path path_;
    std::optional<ScopedEnvironment> variable_;
};

// The FUSE file system of misbehaving-fs.py, started with `options` (such as "--writes", "zero")
// and mounted over `folder` in this process's mount namespace for the life of the object. It
// holds "uo.cfg" with "old\n" to begin with. Needs root and fusepy.
class FuseDisk {
public:
    FuseDisk(const std::filesystem::path& folder, const std::vector<std::string>& options);
    FuseDisk(const FuseDisk&) = delete;
    FuseDisk& operator=(const FuseDisk&) = delete;
    ~FuseDisk();

    bool mounted() const { return why_.empty(); }
    const std::string& whyNot() const { return why_; }

private:
    bool isFuse() const;

    std::filesystem::path folder_;
    std::string why_;
    pid_t program_ = -1;
};

} // namespace quorvale::test
