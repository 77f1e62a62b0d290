#include "app/SystemServices.h"
#include "app/win32/Form1.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    quorvale::SystemServices system;
    return quorvale::RunForm1(system, showCommand);
}
