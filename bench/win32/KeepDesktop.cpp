// Keeps wine's desktop up between the programs that bench/run starts, as the shell keeps it up
// on Windows: wine ends its desktop process a second after the last program of the desktop ends,
// and starts it again with the next one, so that without this every start would pay for it or
// not by chance. It opens no window; it takes a message queue, which ties it to the desktop, and
// waits until it is ended.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*showMode*/) {
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
