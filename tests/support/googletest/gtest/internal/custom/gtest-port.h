// GoogleTest's own place for what a port provides, found ahead of its empty one in the Windows
// build. The toolchain's C++ runtime there works with Win32 threads and so has no std::mutex or
// std::condition_variable, on which GoogleTest builds the Notification that starts the threads of
// its own tests; everything else of its thread safety it builds on the Windows API. This
// Notification needs neither. No test of this program waits for one, so a wait that looks every
// millisecond costs nothing.
#ifndef QUORVALE_TESTS_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_
#define QUORVALE_TESTS_GTEST_INTERNAL_CUSTOM_GTEST_PORT_H_

#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }

    void WaitForNotification() {
        while (!notified_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<bool> notified_ = false;
};

} // namespace testing::internal

#endif
