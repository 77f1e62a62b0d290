// Stands in for the game client: writes how it was started into "run-<its process id>" in its
// working directory, one line each: that directory (UTF-8), the number of its arguments, whether
// its start-up information carries a show mode, and that show mode.
#include <filesystem>
#include <fstream>
#include <string>
#include <windows.h>

int main(int argc, char** /*argv*/) {
    const std::u8string folder = std::filesystem::current_path().u8string();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);

    std::ofstream report("run-" + std::to_string(::GetCurrentProcessId()), std::ios::binary);
    report << std::string(folder.begin(), folder.end()) << '\n'
           << argc - 1 << '\n'
           << ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? "show mode given" : "no show mode")
           << '\n'
           << startup.wShowWindow << '\n';
    return report.flush() ? 0 : 1;
}
