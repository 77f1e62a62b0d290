// Starts a window program and watches it from outside, as an X client of its own, so that
// Quorvale and the bare window are measured the same way without a line of code in either.
//
// It times from just before the program is spawned to the MapNotify of its top-level window
// (the window is on the screen) and to the first damage of that window (the program has drawn
// into it). Half a second later it optionally watches the program sit idle for IDLE_SECONDS,
// then ends it and reads its peak resident memory from the kernel.
//
// Usage: first_shown IDLE_SECONDS PROGRAM [ARGUMENT...]
// Prints one line of name=value figures.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);
constexpr auto kSettle = std::chrono::milliseconds(500);

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The X side: top-level windows as they are created and mapped, and the first drawing into each.
class RootWatch {
public:
    RootWatch()
        : connectionOwner_(xcb_connect(nullptr, nullptr), &xcb_disconnect)
        , connection_(connectionOwner_.get()) {
        if (xcb_connection_has_error(connection_) != 0)
            Fail("cannot reach the X server (is DISPLAY set?)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0)
            Fail("the X server has no DAMAGE extension");
        damageNotify_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        if (error != nullptr) {
            std::free(error);
            Fail("cannot watch the root window");
        }
    }

    // Waits up to `timeout` for events and takes in every one that has come.
    void poll(std::chrono::milliseconds timeout) {
        pollfd x{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&x, 1, static_cast<int>(timeout.count()));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            take(*event, Clock::now());
            std::free(event);
        }
        if (xcb_connection_has_error(connection_) != 0)
            Fail("lost the X server");
    }

    std::optional<Clock::time_point> mapped() const { return mapped_; }

    std::optional<Clock::time_point> painted() const {
        const auto found = mapped_ ? firstDamage_.find(window_) : firstDamage_.end();
        if (found == firstDamage_.end())
            return std::nullopt;
        return found->second;
    }

private:
    void take(const xcb_generic_event_t& event, Clock::time_point when) {
        const std::uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY)
            created(reinterpret_cast<const xcb_create_notify_event_t&>(event));
        else if (type == XCB_MAP_NOTIFY)
            mapped(reinterpret_cast<const xcb_map_notify_event_t&>(event), when);
        else if (type == damageNotify_)
            damaged(reinterpret_cast<const xcb_damage_notify_event_t&>(event), when);
    }

    // Drawing is tracked from the moment a window exists, before the program can draw into it.
    void created(const xcb_create_notify_event_t& event) {
        if (event.parent != root_ || event.override_redirect != 0)
            return;
        xcb_damage_create(connection_, xcb_generate_id(connection_), event.window,
                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection_);
    }

    void mapped(const xcb_map_notify_event_t& event, Clock::time_point when) {
        if (mapped_ || event.event != root_ || event.override_redirect != 0)
            return;
        mapped_ = when;
        window_ = event.window;
    }

    void damaged(const xcb_damage_notify_event_t& event, Clock::time_point when) {
        firstDamage_.try_emplace(event.drawable, when);
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connectionOwner_;
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::uint8_t damageNotify_ = 0;
    std::optional<Clock::time_point> mapped_;
    xcb_window_t window_ = 0;
    std::map<xcb_drawable_t, Clock::time_point> firstDamage_;
};

// The program under watch, ended when the watch ends however it ends.
class WatchedProgram {
public:
    explicit WatchedProgram(char* argv[]) {
        if (::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0)
            Fail(std::string("cannot start ") + argv[0]);
    }
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;
    ~WatchedProgram() {
        if (pid_ != 0)
            endAndTakePeak();
    }

    pid_t pid() const { return pid_; }

    bool hasEnded() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        pid_ = 0;
        return true;
    }

    // Ends the program and gives its peak resident set in KiB.
    long endAndTakePeak() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        rusage usage{};
        const pid_t ended = ::wait4(pid_, &status, 0, &usage);
        pid_ = 0;
        if (ended <= 0)
            Fail("lost the program");
        return usage.ru_maxrss;
    }

private:
    pid_t pid_ = 0;
};

// Processor time of all the program's threads, as the kernel counts it.
struct ProcessorUse {
    long long ticks = 0;           // utime + stime from /proc/PID/stat, in clock ticks
    long long nanoseconds = 0;     // the process's processor-time clock
    long long contextSwitches = 0; // how often a thread left a processor, summed over threads
};

long long StatTicks(pid_t child) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are plain. utime and stime are the
    // 14th and 15th fields, the 12th and 13th after the name.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    long long utime = 0;
    long long stime = 0;
    if (!(fields >> utime >> stime))
        Fail("cannot read the program's processor time");
    return utime + stime;
}

long long ClockNanoseconds(pid_t child) {
    clockid_t clock = 0;
    timespec time{};
    if (::clock_getcpuclockid(child, &clock) != 0 || ::clock_gettime(clock, &time) != 0)
        Fail("cannot read the program's processor clock");
    return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

// Voluntary and involuntary switches of every thread: a thread that never wakes makes none.
long long ContextSwitches(pid_t child) {
    long long switches = 0;
    const std::string tasks = "/proc/" + std::to_string(child) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos)
                switches += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return switches;
}

ProcessorUse ProcessorUseOf(pid_t child) {
    return {StatTicks(child), ClockNanoseconds(child), ContextSwitches(child)};
}

void Measure(int idleSeconds, char* argv[]) {
    RootWatch watch;
    const Clock::time_point start = Clock::now();
    WatchedProgram program(argv);
    while (!watch.painted()) {
        if (Clock::now() - start > kGiveUpAfter)
            Fail("no window was shown and drawn");
        if (program.hasEnded())
            Fail("the program ended before it showed a window");
        watch.poll(std::chrono::milliseconds(100));
    }
    std::printf("mapped_ms=%.2f painted_ms=%.2f", MillisecondsBetween(start, *watch.mapped()),
                MillisecondsBetween(start, *watch.painted()));

    std::this_thread::sleep_for(kSettle);
    if (idleSeconds > 0) {
        const ProcessorUse before = ProcessorUseOf(program.pid());
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const ProcessorUse after = ProcessorUseOf(program.pid());
        std::printf(" idle_ticks=%lld idle_us=%.1f idle_switches=%lld", after.ticks - before.ticks,
                    static_cast<double>(after.nanoseconds - before.nanoseconds) / 1000.0,
                    after.contextSwitches - before.contextSwitches);
    }
    std::printf(" peak_kib=%ld\n", program.endAndTakePeak());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: first_shown IDLE_SECONDS PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    try {
        Measure(std::stoi(argv[1]), argv + 2);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "first_shown: %s\n", failure.what());
        return 1;
    }
    return 0;
}
