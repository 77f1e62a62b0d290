/*
 * Runs the file services tool in child processes and sets up what it is tested against: another
 * user, inode flags, kernel settings, a state folder and a FUSE mount. Both runners build the same
 * command line, but one forks by itself because it needs the pid to signal. The classes change the
 * surroundings in their constructors and undo that in their destructors, so a child must be
 * started while the object lives. A kernel setting or mount can fail to take effect, so set() or
 * mounted() has to be asked first.
 */
#include "tests/support/FileServicesFixturesPosix.h"

#include "tests/support/TestFolder.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvale::test {

namespace fs = std::filesystem;

ProgramRun RunFileServices(std::vector<std::string> prefix,
                           const std::vector<std::string>& arguments) {
    // The prefix stays in front so that its program starts the tool: {"strace", "-f"} with
    // {"make", "x"} runs strace -f TOOL make x, and an empty prefix runs the tool directly.
    prefix.emplace_back(QUORVALE_FILE_SERVICES_TOOL);
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    return RunProgram(prefix);
}

int RunFileServicesEndedBy(int signal, std::chrono::microseconds after,
                           std::vector<std::string> prefix,
                           const std::vector<std::string>& arguments) {
    prefix.emplace_back(QUORVALE_FILE_SERVICES_TOOL);
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `prefix`, which must not change before the exec. The
    // array is built before the fork, leaving the child only system calls to make.
    std::vector<char*> argv;
    argv.reserve(prefix.size() + 1);
    for (std::string& argument : prefix)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The time counts from the fork, so a very short one can end the child before the tool has
    // begun. A child that has already finished stays unreaped until waitpid, so its pid cannot
    // have passed to another process.
    std::this_thread::sleep_for(after);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An end by SIGKILL (9) gives 137; a child that finished first gives its own status, 127 if
    // the exec failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int AsPlayer(const std::function<int()>& work) {
    return AsUser(kNobody, kNoGroup, {}, work);
}

Ownership OwnershipOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    std::string origin(64, '\0');
    // A missing attribute and one longer than 64 bytes both give -1, and so an empty origin.
    const ssize_t size = ::getxattr(path.c_str(), "user.origin", origin.data(), origin.size());
    origin.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits: 0100644 becomes
    // 0644. The ACL is taken without its header, which names the file, so that two files can
    // compare equal.
    return {info.st_uid, info.st_gid, info.st_mode & 07777,
            RunProgram({"getfacl", "--omit-header", "--numeric", path.string()}).output, origin};
}

std::string ReadToItsEnd(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> CopysOwnFiles(const fs::path& folder) {
    std::vector<std::string> names;
    // The names come in the directory's own order, which is unspecified.
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".quorvale"))
            names.push_back(std::move(name));
    }
    return names;
}

bool AddFlag(const fs::path& path, int flag) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0)
        return false;
    // The requests are declared with a long, though the kernel reads and writes an int.
    int flags = 0;
    bool added = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    // Setting replaces the whole set of flags, so the new one is added to those just read; if that
    // read failed, nothing is set.
    flags |= flag;
    added = added && ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(file);
    return added;
}

ScopedKernelSetting::ScopedKernelSetting(fs::path path, const std::string& value)
    : path_(std::move(path)) {
    // This reads a single word, so the setting must hold one value. If none can be read, nothing
    // is written, as there would be nothing to restore.
    std::ifstream(path_) >> saved_;
    set_ = !saved_.empty() && write(value);
}

ScopedKernelSetting::~ScopedKernelSetting() {
    if (set_ && !write(saved_))
        ADD_FAILURE() << path_ << " cannot be set back to " << saved_;
}

bool ScopedKernelSetting::write(const std::string& value) const {
    std::ofstream setting(path_);
    setting << value << '\n';
    // The flush makes the kernel take or refuse the value here, while the result can still be
    // returned.
    return static_cast<bool>(setting.flush());
}

StateHome::StateHome() {
    std::random_device random;
    // create_directory gives false for a folder that already exists, so another name is drawn
    // until the folder is new.
    do
        path_ = fs::temp_directory_path() / ("quorvale-state-" + std::to_string(random()));
    while (!fs::create_directory(path_));
    // Set separately because the umask limits the permissions at creation.
    fs::permissions(path_, fs::perms::all);
    variable_.emplace("XDG_STATE_HOME", path_.string());
}

StateHome::~StateHome() {
    variable_.reset();
    std::error_code error;
    fs::remove_all(path_, error);
}

Files StateHome::kept() const {
    const fs::path folder = path_ / "quorvale";
    return fs::exists(folder) ? Snapshot(folder) : Files();
}

FuseDisk::FuseDisk(const fs::path& folder, const std::vector<std::string>& options)
    : folder_(fs::absolute(folder))
    , why_(IsRoot() ? EnterPrivateMounts() : "mounting a FUSE file system needs root") {
    if (!why_.empty())
        return;
    fs::create_directories(folder_);
    std::vector<std::string> command = {"python3", QUORVALE_MISBEHAVING_FS};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(folder_.string());
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (std::string& argument : command)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    // The private mount namespace is entered before this fork, so the child shares it and its
    // mount is visible here.
    program_ = ::fork();
    if (program_ == 0) {
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execv("/usr/bin/python3", arguments.data());
        ::_exit(127);
    }
    // It stands over the folder a moment after it starts, unless it cannot mount at all.
    constexpr int kLooks = 1000;
    // Up to 1000 looks with 10 ms between them allow about 10 seconds. A child that ends early is
    // reaped here, and -1 keeps the destructor from signalling its old pid; one still running at
    // the end is left for the destructor to stop.
    for (int look = 0; look < kLooks; ++look) {
        if (isFuse())
            return;
        if (::waitpid(program_, nullptr, WNOHANG) == program_) {
            program_ = -1;
            break;
        }
        ::usleep(10000);
    }
    why_ = "fusepy cannot mount a FUSE file system here (python3-fusepy, fuse3, /dev/fuse)";
}

FuseDisk::~FuseDisk() {
    // Detaching takes the mount off the folder even while files on it are open.
    if (isFuse())
        ::umount2(folder_.c_str(), MNT_DETACH);
    if (program_ > 0) {
        ::kill(program_, SIGTERM);
        ::waitpid(program_, nullptr, 0);
    }
}

bool FuseDisk::isFuse() const {
    constexpr long kFuseMagic = 0x65735546;
    struct statfs info {};
    return ::statfs(folder_.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

} // namespace quorvale::test
