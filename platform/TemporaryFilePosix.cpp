#include "platform/TemporaryFilePosix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace quorvale {
namespace {

// How many fresh names are tried before the temporary file cannot be made.
constexpr int kNameAttempts = 16;

// The signals that end the program from outside, and the one named temporary file that the
// handler removes before the program ends, as a folder and a name in it. The handler makes only
// async-signal-safe calls.
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t pendingFolder = -1;
std::array<char, 32> pendingName{};
std::array<struct sigaction, kEndingSignals.size()> previousActions{};
std::array<bool, kEndingSignals.size()> installed{};

void RemovePendingAndEnd(int signal) {
    const int savedError = errno;
    if (pendingFolder >= 0)
        ::unlinkat(pendingFolder, pendingName.data(), 0);
    // The signal then does what it did before the copy: as a rule, end the program.
    for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
        if (kEndingSignals[at] == signal)
            ::sigaction(signal, &previousActions[at], nullptr);
    }
    [[maybe_unused]] const int raised = ::raise(signal);
    errno = savedError;
}

// Names the temporary file for the handler; the name is in place before the folder says so.
void MarkPending(int folder, const std::string& name) {
    pendingFolder = -1;
    name.copy(pendingName.data(), pendingName.size() - 1);
    pendingName[std::min(name.size(), pendingName.size() - 1)] = '\0';
    pendingFolder = folder;
}

void ClearPending() {
    pendingFolder = -1;
}

// A fresh hidden name of fixed length, ".quorvale.XXXXXX": never longer than the longest name the
// file system allows, whatever the destination's name, and not to be guessed beforehand.
std::string HiddenName() {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = ".quorvale.";
    for (int letter = 0; letter < 6; ++letter)
        name += kLetters[random() % kLetters.size()];
    return name;
}

// Whether the file system offers no anonymous file (O_TMPFILE): FAT, most FUSE and network file
// systems say so with EOPNOTSUPP, kernels that predate it with EISDIR.
bool AnonymousUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

EndingSignalsRemoveTemporary::EndingSignalsRemoveTemporary() {
    struct sigaction removing {};
    removing.sa_handler = RemovePendingAndEnd;
    for (const int signal : kEndingSignals)
        sigaddset(&removing.sa_mask, signal);
    for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
        ::sigaction(kEndingSignals[at], nullptr, &previousActions[at]);
        installed[at] = previousActions[at].sa_handler != SIG_IGN &&
                        ::sigaction(kEndingSignals[at], &removing, nullptr) == 0;
    }
}

EndingSignalsRemoveTemporary::~EndingSignalsRemoveTemporary() {
    for (std::size_t at = 0; at < kEndingSignals.size(); ++at) {
        if (installed[at])
            ::sigaction(kEndingSignals[at], &previousActions[at], nullptr);
    }
}

TemporaryFile::TemporaryFile(int folder, mode_t mode)
    : folder_(folder)
    , file_(Make(folder, mode, name_)) {
    if (!name_.empty())
        MarkPending(folder_, name_);
}

TemporaryFile::~TemporaryFile() {
    if (!name_.empty() && !placed_)
        ::unlinkat(folder_, name_.c_str(), 0);
    ClearPending();
}

bool TemporaryFile::placeAs(const std::filesystem::path& name) {
    if (name_.empty() && !giveHiddenName())
        return false;
    placed_ = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
    if (placed_)
        ClearPending();
    return placed_;
}

int TemporaryFile::Make(int folder, mode_t mode, std::string& name) {
    const int anonymous = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (anonymous >= 0 || !AnonymousUnsupported(errno))
        return anonymous;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = HiddenName();
        const int named = ::openat(folder, name.c_str(),
                                   O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (named >= 0)
            return named;
        if (errno != EEXIST)
            break;
    }
    name.clear(); // errno still tells why
    return -1;
}

bool TemporaryFile::giveHiddenName() {
    // An empty path needs a capability that most users lack; the file's entry in /proc does not.
    const std::string entry = "/proc/self/fd/" + std::to_string(file_.get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = HiddenName();
        if (::linkat(file_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, entry.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = std::move(name);
            MarkPending(folder_, name_);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace quorvale
