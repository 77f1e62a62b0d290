/*
 * Gives tests a disposable current directory, plain file helpers, and ways to meet conditions an
 * ordinary run lacks: no root rights, a full disk, a read-only disk. TestFolder changes the
 * directory of the whole process, so relative paths given to the other helpers land inside it
 * while it lives. A SmallDisk mounted inside a TestFolder must be destroyed first, so that its
 * mount is gone before the tree is removed. Without root, SmallDisk mounts nothing and keeps the
 * reason, while AsUnprivilegedUser simply runs the work in this process.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <linux/fs.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvale::test {

namespace fs = std::filesystem;

namespace {

// Clears the immutable flag and restores write and search rights so that the tree can go.
void MakeRemovable(const fs::path& path) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // O_NONBLOCK keeps a named pipe from blocking the open, and O_NOFOLLOW keeps a link from
        // leading to a file outside the tree.
        const int file = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (file >= 0) {
            int flags = 0;
            if (::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(file, FS_IOC_SETFLAGS, &flags);
            }
            ::close(file);
        }
        // The iterator enters a folder only at the next increment, so the rights added here come
        // in time for it to be read. The flag is cleared first because an immutable folder refuses
        // a change of mode.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
}

} // namespace

TestFolder::TestFolder()
    : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "quorvale-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so it needs the string's own buffer, and
    // path_ is taken from it afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    // Open to everyone, so that a test may act as an unprivileged user inside it.
    fs::permissions(path_, fs::perms::all);
    fs::current_path(path_);
}

TestFolder::~TestFolder() {
    std::error_code error;
    // Leaves the folder before removing it. The error_code overloads keep a failed cleanup from
    // throwing out of the destructor.
    fs::current_path(previous_, error);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    MakeRemovable(path_);
    fs::remove_all(path_, error);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Flushed by hand because the stream's destructor would swallow a write error, such as a full
    // disk.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // A file "c" in a folder "b" gives two entries: "b/" with empty text and "b/c" with its
        // bytes.
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_directory())
            files[name + "/"] = "";
        else
            files[name] = ReadFile(entry.path());
    }
    return files;
}

std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The same seed gives the same bytes in every run, as unsigned arithmetic wraps. Seed 0 starts
    // the state at 1; the first step makes it 1103527590, whose top byte is 65.
    unsigned state = seed * 2654435761U + 1U;
    for (char& byte : bytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

int AsUnprivilegedUser(const std::function<int()>& work) {
    if (!IsRoot())
        return work();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr gid_t kNobody = 65534;
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives 255, as does one that could not drop its rights, so `work`
    // should keep its own results below that.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

namespace {

// Moves this process into a mount namespace of its own, once, so its mounts stay its own.
std::string EnterPrivateMounts() {
    // The static runs this once per process, and later disks reuse the answer; empty means
    // success. A new namespace can still pass mounts on to the one it was copied from, which
    // MS_PRIVATE stops.
    static const std::string why = [] {
        if (!IsRoot())
            return std::string("mounting a small file system needs root");
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("this system allows no private mount namespace");
        return std::string();
    }();
    return why;
}

} // namespace

SmallDisk::SmallDisk(const fs::path& folder, std::size_t bytes)
    : folder_(fs::absolute(folder))
    , why_(EnterPrivateMounts()) {
    if (!why_.empty())
        return;
    fs::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0)
        why_ = "cannot mount a tmpfs";
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts at once even if a file on the disk is still open.
    if (mounted())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace quorvale::test
