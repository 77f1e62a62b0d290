/*
 * Turns the calls made on the system and the window into short text events whose order a test can
 * compare. RecordingSystem and RecordingWindow given the same Log write one common sequence. An
 * event is added before its call is carried out, so a call that then fails is in the log too.
 * Ending the program closes the log for good and leaves by an exception.
 */
#include "tests/support/Recording.h"

#include "platform/Failure.h"
#include "tests/support/TestFolder.h"

#include <cmath>
#include <utility>

namespace quorvale::test {

void Log::add(std::string event) {
    if (!ended_)
        events_.push_back(std::move(event));
}

void Log::end() {
    // Added before the flag is set, since add() drops whatever comes after it. A second end()
    // therefore adds nothing.
    add("end");
    ended_ = true;
}

RecordingSystem::RecordingSystem()
    : log_(ownLog_) {}

RecordingSystem::RecordingSystem(Log& log)
    : log_(log) {}

Events RecordingSystem::processCalls() const {
    Events calls;
    for (const std::string& event : events())
        if (event.starts_with("start ") || event == "end")
            calls.push_back(event);
    return calls;
}

void RecordingSystem::copyFile(const std::string& source, const std::string& destination) {
    log_.add("copy " + source + " > " + destination);
    // Thrown before anything is copied, and also when `copies` is off.
    if (const auto failing = failingSources.find(source); failing != failingSources.end())
        throw Failure(failing->second, "chosen by the test");
    if (copies)
        PlatformSystem::copyFile(source, destination);
}

void RecordingSystem::makeFolder(const std::string& path) {
    log_.add("make " + path);
    PlatformSystem::makeFolder(path);
}

void RecordingSystem::flushFolder(const std::string& path) {
    log_.add("flush " + path);
    PlatformSystem::flushFolder(path);
}

std::optional<FileTime> RecordingSystem::lastWritten(const std::string& path) {
    timesRead.push_back(path);
    return PlatformSystem::lastWritten(path);
}

void RecordingSystem::pause() {
    log_.add("pause");
    if (pauses)
        PlatformSystem::pause();
}

std::int64_t RecordingSystem::startProgram(const std::string& command, ShowMode show) {
    // For uo.exe with NoActivate this notes "start uo.exe no-activate".
    log_.add("start " + command + (show == ShowMode::NoActivate ? " no-activate" : ""));
    return 1;
}

void RecordingSystem::endProgram() {
    log_.end();
    throw ProgramEnded();
}

RecordingWindow::RecordingWindow(Log& log)
    : log_(log) {}

std::vector<std::string> RecordingWindow::reports() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes)
        if (box.kind == BoxKind::Report)
            texts.push_back(box.text);
    return texts;
}

Answer RecordingWindow::showBox(const Box& box) {
    static const char* const kEvents[] = {"ask", "report", "failure"};
    // The kind's number is the index, so the names must stand in the order of BoxKind's values,
    // and a new kind needs a name here.
    log_.add(kEvents[static_cast<int>(box.kind)]);
    boxes.push_back(box);
    // Runs before an answer is taken, so the callback can still queue the answer to this very box,
    // which is already the last of `boxes`.
    whileShown(box);
    if (answers.empty())
        return Answer::Ok;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingWindow::showProgress(float value) {
    // Rounded to the nearest whole number: 24.6 is noted as "bar 25".
    log_.add("bar " + std::to_string(std::lround(value)));
}

} // namespace quorvale::test
