// Quorvale with every pause of a transfer lengthened to two seconds, or to the milliseconds given
// on its command line, so that a transfer can be watched from X and a screenshot can catch the
// window in mid-transfer. A program of the tests, never shipped.
#include "app/win32/Form1.h"
#include "store/System.h"

#include <cwchar>

namespace {

class SlowPauses : public quorvale::PlatformSystem {
public:
    explicit SlowPauses(DWORD milliseconds)
        : milliseconds_(milliseconds) {}

    // Sleeps, and so handles no message, as the real pause does not.
    void pause() override { ::Sleep(milliseconds_); }

private:
    DWORD milliseconds_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR commandLine,
                    int showCommand) {
    const unsigned long given = std::wcstoul(commandLine, nullptr, 10);
    SlowPauses system(given != 0 ? static_cast<DWORD>(given) : 2000);
    return quorvale::RunForm1(system, showCommand);
}
