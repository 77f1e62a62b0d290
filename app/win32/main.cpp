#include "Form1.h"
#include "SystemServices.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    quorvale::SystemServices system;
    return quorvale::RunForm1(system, showCommand);
}
