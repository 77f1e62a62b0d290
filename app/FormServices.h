#pragma once

#include "platform/Process.h"
#include "store/TransferSlot.h"

#include <cstdint>
#include <string>

namespace quorvale {

class SystemServices;

// The services of one window. What the transfer shows (the question, the progress, the warning)
// and the report of a click that failed are the window's to give; everything else goes to the
// system.
class FormServices : public TransferServices {
public:
    explicit FormServices(SystemServices& system);

    void copyFile(const std::string& source, const std::string& destination) override;
    void makeFolder(const std::string& path) override;
    void pause() override;
    [[noreturn]] void endProgram() override;
    std::int64_t startProgram(const std::string& command, ShowMode show);

    // Tells the user that a click failed: a modal box over the window with the critical icon and
    // an OK button, titled kProgramTitle.
    virtual void showFailure(const std::string& text) = 0;

private:
    SystemServices& system_;
};

} // namespace quorvale
