#include "app/FormClick.h"

#include "app/Form1Layout.h"
#include "app/FormServices.h"
#include "platform/Failure.h"
#include "platform/Process.h"

#include <exception>
#include <string>

namespace quorvale {
namespace {

const char* const kGameProgram = "uo.exe";

void Perform(const ControlLayout& control, FormServices& services) {
    switch (control.click) {
    case Click::Nothing:
        break;
    case Click::RunGame:
        services.startProgram(kGameProgram, ShowMode::NoActivate);
        break;
    case Click::EndProgram:
        services.endProgram();
        break;
    case Click::TransferSlot:
        TransferSlot(CharacterSlot(control.slot), control.direction, services);
        break;
    }
}

} // namespace

void PerformClick(const ControlLayout& control, FormServices& services) {
    try {
        Perform(control, services);
    } catch (const Failure& failure) {
        services.showFailure("Failure " + std::to_string(failure.number()) + ": " +
                             failure.description());
    } catch (const std::exception& exception) {
        services.showFailure(std::string("Unexpected failure: ") + exception.what());
    } catch (...) {
        services.showFailure("Unexpected failure of an unknown kind");
    }
}

} // namespace quorvale
