/*
 * Works out expected calls and names from the layout and click model, run against recorders
 * instead of a real window.
 */
#include "tests/support/WindowModel.h"

#include "app/Form1Controls.h"
#include "app/FormClick.h"

#include <algorithm>

namespace quorvale::test {

Events ModelEventsOf(const ControlLayout& control) {
    Log log;
    Log windowLog;
    RecordingSystem system(log);
    // The window's calls go to a log that is dropped, so only system calls are returned.
    RecordingWindow window(windowLog);
    system.copies = false;
    system.pauses = false;
    FormClicks(system, window).click(control);
    return log.events();
}

std::vector<std::string> TabCycle() {
    std::vector<std::string> buttons;
    for (std::size_t row : TabOrder())
        if (Form1Layout()[row].kind == ControlKind::Button)
            buttons.emplace_back(Form1Layout()[row].name);
    // Moves the first button to the end, A B C becoming B C A; needs at least one button.
    std::rotate(buttons.begin(), buttons.begin() + 1, buttons.end());
    return buttons;
}

std::vector<std::string> NamesOf(const std::vector<std::size_t>& rows) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (std::size_t row : rows)
        names.emplace_back(Form1Layout()[row].name);
    return names;
}

} // namespace quorvale::test
