#pragma once

#include "store/System.h"
#include "store/WindowSide.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvale::test {

using Events = std::vector<std::string>;

// The calls across the seam between the program and its window, in order, as "copy uo.cfg >
// Quorvale/character1uo.cfg", "make Quorvale", "flush Quorvale", "pause", "start uo.exe
// no-activate", "end", "bar 25", "ask", "report" and "failure". Once the program has ended nothing
// more is written down: the real program would be gone.
class Log {
public:
    void add(std::string event);
    void end();
    void clear() { events_.clear(); }
    const Events& events() const { return events_; }

private:
    Events events_;
    bool ended_ = false;
};

// The system with every call written down. The copies, the folder and the times of files are
// real, unless a copy from a source chosen beforehand fails with its chosen number or `copies` is
// off; the game is never started and the program never ended: ending throws ProgramEnded.
class RecordingSystem : public PlatformSystem {
public:
    RecordingSystem();
    explicit RecordingSystem(Log& log);

    std::map<std::string, int> failingSources;
    bool copies = true;
    bool pauses = true;
    // The paths whose times were read, in order: kept apart from the log, since a window reads a
    // hint whenever it is about to show it, which no click orders.
    std::vector<std::string> timesRead;

    const Events& events() const { return log_.events(); }
    // Only the starts of the game and the end of the program.
    Events processCalls() const;

    void copyFile(const std::string& source, const std::string& destination) override;
    void makeFolder(const std::string& path) override;
    void flushFolder(const std::string& path) override;
    std::optional<FileTime> lastWritten(const std::string& path) override;
    void pause() override;
    std::int64_t startProgram(const std::string& command, ShowMode show) override;
    [[noreturn]] void endProgram() override;

private:
    Log ownLog_;
    Log& log_;
};

// The window side with every box kept and answered with the answer set beforehand, or with OK
// when none is left; `whileShown` runs while a box is open, standing for what happens meanwhile.
class RecordingWindow : public WindowSide {
public:
    explicit RecordingWindow(Log& log);

    std::deque<Answer> answers;
    std::vector<Box> boxes;
    std::function<void(const Box&)> whileShown = [](const Box&) {};

    // The texts of the reports, in order.
    std::vector<std::string> reports() const;

    Answer showBox(const Box& box) override;
    void showProgress(float value) override;

private:
    Log& log_;
};

} // namespace quorvale::test
