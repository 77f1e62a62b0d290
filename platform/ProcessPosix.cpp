#include "platform/Failure.h"
#include "platform/FailurePosix.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/close_range.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvale {
namespace {

namespace fs = std::filesystem;

bool IsExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Where Debian's wine32 and wine64 put their loaders, in the order that the wine command tries
// them: they are installed without that command, which is a package of its own.
constexpr const char* kWineLoaders[] = {"/usr/lib/wine/wine", "/usr/lib/wine/wine64"};

// The wine loader, which runs the Windows programs that this system cannot run itself: the wine
// command on PATH, or else one of the loaders where Debian puts them. Only the absolute entries of
// PATH are searched: an empty entry, ".", or any other relative one names a folder by where the
// program stands, the game folder, whose files are not programs to start.
std::optional<fs::path> FindWine() {
    // Nothing in this program changes the environment, so reading it is safe on any thread.
    const char* path = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    for (std::string_view folders = path ? path : ""; !folders.empty();) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue;
        fs::path wine = fs::path(folder) / "wine";
        if (IsExecutableFile(wine))
            return wine;
    }
    for (const char* loader : kWineLoaders)
        if (IsExecutableFile(loader))
            return loader;
    return std::nullopt;
}

struct Started {
    pid_t process = -1;
    int error = 0; // errno of a failed exec, 0 when the program runs
};

// Starts `arguments` in a grandchild: the child between them exits at once, so the program
// belongs to no one here, is never waited for and leaves no zombie. The grandchild sends its
// process id, and errno if exec fails, through a pipe that exec closes. Between fork and exec
// only async-signal-safe calls are made.
Started SpawnDetached(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        RaiseError(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            // The game gets this program's standard streams and no other open descriptor.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            const pid_t self = ::getpid();
            [[maybe_unused]] ssize_t sent = ::write(report[1], &self, sizeof self);
            ::execve(argv[0], argv.data(), environ);
            const int error = errno;
            sent = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    Started started;
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (::read(report[0], &started.process, sizeof started.process) != sizeof started.process)
            started.error = EAGAIN; // the second fork failed
        else if (::read(report[0], &started.error, sizeof started.error) != sizeof started.error)
            started.error = 0;
    } else {
        started.error = forkError;
    }
    ::close(report[0]);
    return started;
}

} // namespace

// A folder removed under the program has no path any more, but the kernel still names it by the
// path it had, marked as deleted: that is the folder the player started the program in.
std::string CurrentFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (!error)
        return folder.string();
    std::string removed = fs::read_symlink("/proc/self/cwd", error).string();
    constexpr std::string_view kMark = " (deleted)";
    if (removed.ends_with(kMark))
        removed.resize(removed.size() - kMark.size());
    return removed;
}

// The show mode has no meaning for the window systems here; the new window's placement and
// focus are left to the window manager.
std::int64_t StartProgram(const std::string& command, ShowMode /*show*/) {
    // A path with a folder in it, so that exec looks in the current directory and nowhere else.
    const fs::path program = fs::path(".") / command;
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0)
        Raise(errno == ENOENT ? kFileNotFound : NumberForError(errno), errno);
    if (!S_ISREG(info.st_mode))
        Raise(kPathFileAccessError, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

    // A Windows program that the system cannot run itself goes to wine, where there is one.
    const bool executable = ::access(program.c_str(), X_OK) == 0;
    Started started = executable ? SpawnDetached({program.string()}) : Started{-1, EACCES};
    if (started.error == EACCES || started.error == ENOEXEC) {
        const std::optional<fs::path> wine = FindWine();
        if (!wine)
            throw Failure(kPermissionDenied, "wine is needed to run the game, and none was found");
        started = SpawnDetached({wine->string(), program.string()});
    }
    if (started.error != 0)
        RaiseError(started.error);
    return started.process;
}

} // namespace quorvale
