/*
 * Plays the user's part before a real window, which it shows and activates over scripted message
 * boxes, throwing when activation does not come.
 */
#include "tests/qt/WindowTestSupport.h"

#include <QTest>
#include <filesystem>
#include <utility>

namespace quorvale::test {

namespace fs = std::filesystem;

QMessageBox::StandardButton RecordedBoxes::show(QWidget* /*parent*/, const MessageBoxContent& box) {
    shown.push_back(box);
    if (answers.empty())
        return box.defaultButton;
    // First in, first out: with two answers queued, a third box gets its default.
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    return answer;
}

WindowUnderTest::WindowUnderTest(std::unique_ptr<System> givenSystem)
    : system(std::move(givenSystem))
    , form(std::make_unique<Form1>(boxes, *system)) {
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        throw std::runtime_error("the window did not become active");
}

} // namespace quorvale::test
