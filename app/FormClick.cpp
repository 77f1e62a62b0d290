#include "app/FormClick.h"

#include "app/Form1Layout.h"
#include "platform/Failure.h"
#include "store/TransferSlot.h"

#include <exception>
#include <utility>

namespace quorvale {
namespace {

const char* const kGameProgram = "uo.exe";

// Sets the flag for the life of the object, and clears it however the scope is left.
class Raised {
public:
    explicit Raised(bool& flag)
        : flag_(flag) {
        flag_ = true;
    }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    ~Raised() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

FormClicks::FormClicks(System& system, WindowSide& window)
    : system_(system)
    , window_(window) {}

void FormClicks::click(const ControlLayout& control) noexcept {
    if (clicking_)
        return;
    const Raised clicking(clicking_);
    try {
        perform(control);
    } catch (const Failure& failure) {
        tellFailure("Failure " + std::to_string(failure.number()) + ": " + failure.description());
    } catch (const std::exception& exception) {
        tellFailure(std::string("Unexpected failure: ") + exception.what());
    } catch (...) {
        tellFailure("Unexpected failure of an unknown kind");
    }
}

void FormClicks::perform(const ControlLayout& control) {
    switch (control.click) {
    case Click::Nothing:
        break;
    case Click::RunGame:
        startGame();
        break;
    case Click::EndProgram:
        system_.endProgram();
        break;
    case Click::TransferSlot:
        TransferSlot(CharacterSlot(control.slot), control.direction, system_, window_);
        break;
    }
}

// A game that cannot be started is named with the folder it was looked for in, since a Quorvale
// started elsewhere (from the desktop's menu, say) looks for it in the wrong one.
void FormClicks::startGame() {
    try {
        system_.startProgram(kGameProgram, ShowMode::NoActivate);
    } catch (Failure& failure) {
        const char* const outcome =
            failure.number() == kFileNotFound ? " was not found" : " could not be run";
        failure.addParagraph("\"" + std::string(kGameProgram) + "\"" + outcome +
                             InTheStartFolder(system_.currentFolder()));
        throw;
    }
}

// When even the box cannot be shown, the window goes on without it: there is no one else to tell.
void FormClicks::tellFailure(const std::string& text) noexcept {
    try {
        window_.showBox({BoxKind::Failure, kProgramTitle, text});
    } catch (...) {
    }
}

} // namespace quorvale
