#include "platform/TemporaryFilePosix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvale {
namespace {

// The signals whose default action ends the program, as signal(7) lists them; the real-time
// signals come after them.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                       SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                       SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// A named temporary file that the handler removes. The copying thread changes it with the ending
// signals held, so that the handler, which runs on that thread, never sees half a change.
struct Pending {
    std::atomic<int> folder{-1};
    std::array<char, 32> name{};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler reads these, so they must not take a lock");

std::array<Pending, 2> pending;
sigset_t endingSignals;
std::array<struct sigaction, NSIG> previousActions{};
std::atomic<bool> copying{false};
pthread_t copyingThread{};

// Whether the signal is a fault of the thread that it came to (a bad address, an illegal
// instruction), which only that thread can handle.
bool FaultOfThisThread(int signal, const siginfo_t* info) {
    return info->si_code > 0 &&
           (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL);
}

void RemovePending() {
    for (Pending& file : pending) {
        const int folder = file.folder.exchange(-1);
        if (folder >= 0)
            ::unlinkat(folder, file.name.data(), 0);
    }
}

// Removes the temporary files, then does what the signal did before the handler was installed: as
// a rule, end the program, with the default action set again and the signal sent once more, to
// come as soon as the handler returns. A handler of the program's own (a sanitizer's, say) does
// what it does; should it not end the program, the copy fails for want of its file.
void ActAsBefore(int signal, siginfo_t* info, void* context) {
    RemovePending();
    const struct sigaction& before = previousActions[static_cast<std::size_t>(signal)];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    } else if (before.sa_handler == SIG_DFL) {
        ::sigaction(signal, &before, nullptr);
        [[maybe_unused]] const int raised = ::raise(signal);
    }
}

// Makes only async-signal-safe calls.
void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    const int savedError = errno;
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, which is reported like a
    // full disk, rather than end the program in the middle of a copy.
    if (signal == SIGXFSZ && copying.load())
        return;
    if (!FaultOfThisThread(signal, info) && copying.load() &&
        pthread_equal(pthread_self(), copyingThread) == 0) {
        // Only the copying thread knows its files between its system calls: it takes the signal,
        // as soon as it no longer holds the ending signals back.
        ::pthread_kill(copyingThread, signal);
    } else {
        ActAsBefore(signal, info, context);
    }
    errno = savedError;
}

bool InstallHandlers() {
    sigemptyset(&endingSignals);
    for (const int signal : kEndingSignals)
        sigaddset(&endingSignals, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&endingSignals, signal);
    // Each signal's action is known before the handler may meet it. A signal that the program
    // ignores keeps its action.
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&endingSignals, signal) == 1)
            ::sigaction(signal, nullptr, &previousActions[static_cast<std::size_t>(signal)]);
    }
    struct sigaction handling {};
    handling.sa_sigaction = OnEndingSignal;
    handling.sa_mask = endingSignals;
    handling.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    for (int signal = 1; signal < NSIG; ++signal) {
        const struct sigaction& before = previousActions[static_cast<std::size_t>(signal)];
        if (sigismember(&endingSignals, signal) == 1 &&
            ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_IGN))
            ::sigaction(signal, &handling, nullptr);
    }
    return true;
}

// Names a temporary file `name` in the folder `folder` for the handler to remove, with the ending
// signals held; gives its mark, for ForgetPending. A copy has at most two named at once: its own
// and the kept copy of a file written in place.
int MarkPending(int folder, const std::string& name) {
    for (std::size_t mark = 0; mark < pending.size(); ++mark) {
        Pending& file = pending[mark];
        if (file.folder.load() >= 0 || name.size() >= file.name.size())
            continue;
        name.copy(file.name.data(), name.size());
        file.name[name.size()] = '\0';
        file.folder.store(folder);
        return static_cast<int>(mark);
    }
    return -1;
}

// The file of the mark `mark` is no longer the handler's to remove (-1 marks nothing).
void ForgetPending(int mark) {
    if (mark >= 0)
        pending[static_cast<std::size_t>(mark)].folder.store(-1);
}

// How many fresh names are tried before a file cannot be made or named.
constexpr int kNameAttempts = 16;

constexpr std::string_view kTemporaryPrefix = ".quorvale.";
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `prefix` and six random letters: of fixed length whatever the destination's name, and not to
// be guessed beforehand.
std::string FreshName(std::string_view prefix) {
    std::random_device random;
    std::string name(prefix);
    for (std::size_t letter = 0; letter < kRandomLetters; ++letter)
        name += kLetters[random() % kLetters.size()];
    return name;
}

// Whether the file system offers no anonymous file (O_TMPFILE): FAT, most FUSE and network file
// systems say so with EOPNOTSUPP, kernels that predate it with EISDIR.
bool AnonymousUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Whether `name` is the name of a temporary file of a copy: ".quorvale." and six letters or
// digits.
bool IsTemporaryName(std::string_view name) {
    return name.size() == kTemporaryPrefix.size() + kRandomLetters &&
           name.starts_with(kTemporaryPrefix) &&
           std::ranges::all_of(name.substr(kTemporaryPrefix.size()), [](char letter) {
               return kLetters.find(letter) != std::string_view::npos;
           });
}

// Whether the file `file` still has a name: another copy's removal of strays may have removed it
// between its making and its locking.
bool StillNamed(int file) {
    struct stat info {};
    return ::fstat(file, &info) == 0 && info.st_nlink > 0;
}

// Renames `from` to `to` in `folder` unless something of the name `to` is there.
bool RenameUnlessThere(int folder, const char* from, const char* to) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot be asked not to replace (FUSE, most network file systems): the
    // name is fresh, and looked for first.
    struct stat there {};
    if (::fstatat(folder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::renameat(folder, from, folder, to) == 0;
}

// Removes the temporary file `name` in `folder` if it is a file that no running copy holds: its
// lock can be taken, and the name still holds the file locked.
void RemoveUnheld(int folder, const char* name) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    const FileDescriptor file(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held {};
    if (file.isOpen() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstat(file.get(), &held) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::unlinkat(folder, name, 0);
}

// Removes the temporary files in `folder` that a program killed in the middle of a copy left
// behind, and that no running copy holds.
void RemoveStrays(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // The listing is this function's own, so readdir's state is shared with no other thread (and
    // readdir_r is deprecated for that reason).
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = ::readdir(entries)) { // NOLINT(concurrency-mt-unsafe)
        if (IsTemporaryName(entry->d_name))
            RemoveUnheld(folder, entry->d_name);
    }
    ::closedir(entries);
}

// Removes the strays of the folder `folder` once a run: listing it at each copy would cost a copy
// onto FAT about a sixth of its time. One copy runs at a time.
void RemoveStraysOnce(int folder) {
    static std::set<std::pair<dev_t, ino_t>> done;
    struct stat info {};
    if (::fstat(folder, &info) == 0 && done.emplace(info.st_dev, info.st_ino).second)
        RemoveStrays(folder);
}

} // namespace

CopyUnderway::CopyUnderway() {
    [[maybe_unused]] static const bool installed = InstallHandlers();
    copyingThread = pthread_self();
    copying.store(true);
}

CopyUnderway::~CopyUnderway() {
    copying.store(false);
}

EndingSignalsHeld::EndingSignalsHeld()
    : previous_() {
    ::pthread_sigmask(SIG_BLOCK, &endingSignals, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool FolderTakesNoNewFile(int error) {
    // EROFS: a folder mounted read-only, over which a writable file may be bound.
    return error == EACCES || error == EPERM || error == EROFS;
}

TemporaryFile::TemporaryFile(int folder, mode_t mode)
    : folder_(folder)
    , file_(Make(folder, mode, name_, mark_)) {}

TemporaryFile::~TemporaryFile() {
    remove();
}

void TemporaryFile::remove() {
    if (!name_.empty() && !placed_)
        ::unlinkat(folder_, name_.c_str(), 0);
    ForgetPending(mark_);
    mark_ = -1;
    placed_ = true;
    file_.close();
}

bool TemporaryFile::placeAs(const std::filesystem::path& name) {
    if (!name_.empty()) {
        placed_ = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
        if (placed_)
            ForgetPending(mark_);
        return placed_;
    }
    const EndingSignalsHeld untilPlaced;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string hidden = FreshName(kTemporaryPrefix);
        if (linkAs(hidden)) {
            placed_ = ::renameat(folder_, hidden.c_str(), folder_, name.c_str()) == 0;
            const int error = errno;
            if (!placed_)
                ::unlinkat(folder_, hidden.c_str(), 0);
            errno = error;
            return placed_;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::string TemporaryFile::keep(const std::string& prefix) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string kept = FreshName(prefix) + ".old";
        if (name_.empty() ? linkAs(kept)
                          : RenameUnlessThere(folder_, name_.c_str(), kept.c_str())) {
            ForgetPending(mark_);
            mark_ = -1;
            placed_ = true;
            return kept;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

int TemporaryFile::Make(int folder, mode_t mode, std::string& name, int& mark) {
    const int anonymous = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (anonymous >= 0 || !AnonymousUnsupported(errno))
        return anonymous;
    RemoveStraysOnce(folder);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Until the handler knows the name, no ending signal may come.
        const EndingSignalsHeld untilMarked;
        name = FreshName(kTemporaryPrefix);
        const int named = ::openat(folder, name.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (named < 0 && errno != EEXIST)
            break;
        if (named < 0)
            continue;
        // Locked as its copy's own, so that no other copy's removal of strays takes it. Where the
        // file system has no locks, no removal can lock it either.
        if (::flock(named, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::unlinkat(folder, name.c_str(), 0); // another copy's removal of strays holds it
        } else if (StillNamed(named)) {
            mark = MarkPending(folder, name);
            return named;
        }
        ::close(named);
        errno = EEXIST;
    }
    const int error = errno;
    name.clear();
    errno = error;
    return -1;
}

bool TemporaryFile::linkAs(const std::string& name) const {
    // An empty path needs a capability that most users lack; the file's entry in /proc does not.
    const std::string entry = "/proc/self/fd/" + std::to_string(file_.get());
    return ::linkat(file_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
           ::linkat(AT_FDCWD, entry.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace quorvale
