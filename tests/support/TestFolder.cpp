/*
 * Gives a test a folder of its own to work in, with helpers for files, failures, users and mounted
 * disks. TestFolder makes the process's working directory a fresh folder, so relative paths land
 * there, and its destructor goes back and removes the tree. AsUser changes identity in a forked
 * child, so the test itself keeps its rights. The disks are mounted in a private mount namespace,
 * which the process enters once and then stays in. SystemUser and the disks note in why_ what the
 * system would not let them do.
 */
#include "tests/support/TestFolder.h"

#include "platform/Failure.h"
#include "platform/FileServices.h"
#include "store/CharacterSlot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include "tests/support/ProgramStandIns.h"

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvale::test {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// Clears the immutable and the append-only flag, which keep a file or folder from being removed.
void ClearUnchangeableFlags(const fs::path& path) {
    // O_NOFOLLOW refuses a symbolic link, whose target may lie outside the tree, and O_NONBLOCK
    // keeps the open from waiting for a writer on a FIFO.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (file < 0)
        return;
    constexpr int kUnchangeable = FS_IMMUTABLE_FL | FS_APPEND_FL;
    int flags = 0;
    if (::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kUnchangeable)) {
        flags &= ~kUnchangeable;
        ::ioctl(file, FS_IOC_SETFLAGS, &flags);
    }
    ::close(file);
}
#endif

// Clears the immutable and append-only flags and restores write and search rights so that the tree
// can go. On Windows the owner's write right stands for the read-only attribute, which this clears.
void MakeRemovable(const fs::path& path) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
#ifndef _WIN32
        ClearUnchangeableFlags(it->path());
#endif
        // Changing the rights of a link would change those of its target.
        if (it->is_symlink(error))
            continue;
        // The walk gives a folder before it opens it, which happens at the next increment, so the
        // rights added here let it enter a folder that a test had closed.
        const fs::perms rights =
            it->is_directory(error) ? fs::perms::owner_all : fs::perms::owner_write;
        fs::permissions(it->path(), rights, fs::perm_options::add, error);
    }
}

// A folder of a new name under the system's temporary folder; creating it is what claims the name.
fs::path MakeFreshFolder() {
    std::random_device random;
    for (;;) {
        std::ostringstream name;
        name << "quorvale-test-" << std::hex << random();
        fs::path candidate = fs::temp_directory_path() / name.str();
        // False means that the name is already there, and another one is tried. Other errors
        // throw, so the loop does not spin on them.
        if (fs::create_directory(candidate))
            return candidate;
    }
}

} // namespace

TestFolder::TestFolder()
    : previous_(fs::current_path())
    , path_(MakeFreshFolder()) {
    // Open to everyone, so that a test may act as an unprivileged user inside it.
    fs::permissions(path_, fs::perms::all);
    fs::current_path(path_);
}

TestFolder::~TestFolder() {
    std::error_code error;
    // Left first, since Windows does not remove a folder that is a process's working directory.
    // The folder's own rights are restored separately because the walk in MakeRemovable gives only
    // what is inside it. The error codes keep file system failures from throwing out of the
    // destructor.
    fs::current_path(previous_, error);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    MakeRemovable(path_);
    fs::remove_all(path_, error);
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Flushed here because an error on closing, such as a full disk, would go unnoticed in the
    // destructor.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    // Opened at its end, the file gives its size as the position, hence the step back before
    // reading.
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

Files Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Lexically, since fs::relative would follow links that may lead nowhere.
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        // Asked first, since is_directory and is_regular_file follow links. A link to "b" is kept
        // as "-> b" and a folder "d" as "d/" with no content, so a change of kind shows up when
        // snapshots are compared.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[name + "/"] = "";
        else if (entry.is_regular_file())
            files[name] = ReadFile(entry.path());
        else
            files[name] = "(special file)";
    }
    return files;
}

// Gives 0 when nothing is thrown. Exceptions other than Failure pass through to the test.
int FailureOf(const std::function<void()>& work) {
    try {
        work();
        return 0;
    } catch (const Failure& failure) {
        return failure.number();
    }
}

std::string FailureDescriptionOf(const std::function<void()>& work) {
    try {
        work();
        return {};
    } catch (const Failure& failure) {
        return failure.description();
    }
}

int CopyFailure(const std::string& source, const std::string& destination) {
    return FailureOf([&] { CopyFile(source, destination); });
}

int MakeFolderFailure(const std::string& path) {
    return FailureOf([&] { MakeFolder(path); });
}

// The same size and seed give the same bytes, and a shorter result is the beginning of a longer
// one with that seed.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1U;
    for (std::size_t at = 0; at < size; at += sizeof state) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL; // 64-bit LCG
        // The low bits of such a generator repeat after short periods, so higher bits are mixed
        // into them.
        const std::uint64_t word = state ^ (state >> 29);
        // The last word is cut to what is left: a size of 10 takes 8 bytes, then 2.
        std::memcpy(bytes.data() + at, &word, std::min(sizeof word, size - at));
    }
    return bytes;
}

#ifndef _WIN32

bool IsRoot() {
    return ::geteuid() == 0;
}

int AsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
           const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The user changes last, since without root the groups could no longer be set.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
            ::setuid(user) != 0)
            ::_exit(255);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only the low 8 bits of the result come through, so `work` should give 0 to 254: 255 also
    // stands for a failed change of user or an end by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// As root the work runs in a child, and what it changes in memory is lost to the caller; otherwise
// it runs in this very process.
int AsUnprivilegedUser(const std::function<int()>& work) {
    return IsRoot() ? AsUser(kNobody, kNoGroup, {}, work) : work();
}

namespace {

// The number that `id` gives with `option` for the user `name`, or -1.
long IdOf(const std::string& name, const char* option) {
    const ProgramRun id = RunProgram({"id", option, name});
    // stol stops at the newline that ends the output of id.
    return id.status == 0 ? std::stol(id.output) : -1;
}

} // namespace

// The process number keeps the users of tests running side by side apart.
SystemUser::SystemUser()
    : name_("quorvale-test-" + std::to_string(::getpid())) {
    if (!IsRoot()) {
        why_ = "making a user needs root";
        return;
    }
    if (RunProgram({"useradd", "--system", "--no-create-home", "--user-group", "--shell",
                    "/usr/sbin/nologin", name_})
            .status != 0) {
        why_ = "useradd cannot make a user here";
        return;
    }
    uid_ = static_cast<uid_t>(IdOf(name_, "-u"));
    gid_ = static_cast<gid_t>(IdOf(name_, "-g"));
}

SystemUser::~SystemUser() {
    // userdel removes the user's own group with it.
    if (made())
        RunProgram({"userdel", name_});
}

std::string EnterPrivateMounts() {
    // Worked out once for the process, and later calls give the same answer, so several disks
    // share one namespace.
    static const std::string why = [] {
        if (!IsRoot())
            return std::string("mounting a small file system needs root");
        // Without MS_PRIVATE on the whole tree, mounts made here could spread back to the system's
        // own namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("this system allows no private mount namespace");
        return std::string();
    }();
    return why;
}

SmallDisk::SmallDisk(const fs::path& folder, std::size_t bytes)
    : folder_(fs::absolute(folder))
    , why_(EnterPrivateMounts()) {
    if (!why_.empty())
        return;
    fs::create_directories(folder_);
    // Mode 0777 lets an unprivileged user write there too.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0)
        why_ = "cannot mount a tmpfs";
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the disk out of the tree even while something in it is still open.
    if (mounted())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    // A remount keeps the files and changes only the flags. It fails while a file there is open
    // for writing.
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

namespace {

// Makes the folder `folder` to mount over, and beside it an image of `bytes` holding the file
// system that the command `mkfs` makes; gives the image's path, or nothing when it cannot be made.
std::optional<std::string> MakeImage(const fs::path& folder, std::size_t bytes,
                                     std::vector<std::string> mkfs) {
    fs::create_directories(folder);
    // Beside the folder, not in it, where the mount would hide it.
    const std::string image = folder.string() + ".img";
    std::ofstream(image, std::ios::binary).close();
    // Growing the empty file gives the image its size without writing its content.
    fs::resize_file(image, bytes);
    mkfs.push_back(image);
    if (RunProgram(mkfs).status != 0)
        return std::nullopt;
    return image;
}

} // namespace

LoopDisk::LoopDisk(const fs::path& folder, std::size_t bytes, const std::vector<std::string>& mkfs)
    : folder_(fs::absolute(folder))
    , why_(EnterPrivateMounts()) {
    if (!why_.empty())
        return;
    // The programs run here are children and inherit the private namespace, so what `mount` mounts
    // is visible to this process.
    const std::optional<std::string> image = MakeImage(folder_, bytes, mkfs);
    if (!image)
        why_ = mkfs.front() + " cannot make a file system image here (is it installed?)";
    else if (RunProgram({"mount", "-o", "loop", *image, folder_.string()}).status != 0)
        why_ = "the image that " + mkfs.front() + " made cannot be mounted through a loop device";
}

LoopDisk::~LoopDisk() {
    if (mounted())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

FatDisk::FatDisk(const fs::path& folder, std::size_t bytes)
    : folder_(fs::absolute(folder))
    , why_(EnterPrivateMounts()) {
    if (!why_.empty())
        return;
    const std::optional<std::string> made = MakeImage(folder_, bytes, {"mkfs.vfat"});
    if (!made) {
        why_ = "mkfs.vfat cannot make a FAT image";
        return;
    }
    const std::string& image = *made;
    // fusefat is tried only after the kernel's own mount has failed.
    if (RunProgram({"mount", "-t", "vfat", "-o", "loop", image, folder_.string()}).status != 0 &&
        RunProgram({"fusefat", "-o", "rw+", image, folder_.string()}).status != 0)
        why_ = "neither the kernel's vfat nor fusefat can mount a FAT image here";
}

FatDisk::~FatDisk() {
    if (mounted())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

#endif

std::vector<std::string> GameFiles() {
    std::vector<std::string> files;
    for (int slot = 1; slot <= CharacterSlot::kCount; ++slot) {
        for (const SlotFile& file : SlotFileSet(CharacterSlot(slot)).files()) {
            // A file that several slots name is listed once, at the place where it first came up.
            if (std::ranges::find(files, file.gameFile) == files.end())
                files.push_back(file.gameFile);
        }
    }
    return files;
}

} // namespace quorvale::test
