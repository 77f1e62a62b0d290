/*
 * Keeps the system alive on the stack while RunForm1 runs the window over it.
 */
#include "app/win32/Form1.h"
#include "store/System.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    quorvale::PlatformSystem system;
    return quorvale::RunForm1(system, showCommand);
}
