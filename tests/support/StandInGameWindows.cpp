// Stands in for the game client: writes how it was started into "run-<its process id>", one line
// each: its working directory (UTF-8), the number of its arguments, whether its start-up
// information carries a show mode, and that show mode. The report goes into its working
// directory, or into the folder that QUORVALE_STANDIN_REPORTS names, where a test finds it
// whatever the game folder is. While a file "hold" stands beside the report, the stand-in keeps
// running; it then writes "ended-<its process id>" there when it ends.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

fs::path ReportFolder() {
    const wchar_t* folder = ::_wgetenv(L"QUORVALE_STANDIN_REPORTS");
    return folder != nullptr ? fs::path(folder) : fs::current_path();
}

bool Report(const fs::path& path, int arguments) {
    const std::u8string folder = fs::current_path().u8string();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);

    std::ofstream report(path, std::ios::binary);
    report << std::string(folder.begin(), folder.end()) << '\n'
           << arguments << '\n'
           << ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? "show mode given" : "no show mode")
           << '\n'
           << startup.wShowWindow << '\n';
    return static_cast<bool>(report.flush());
}

int Run(int arguments) {
    const fs::path folder = ReportFolder();
    const std::string id = std::to_string(::GetCurrentProcessId());
    if (!Report(folder / ("run-" + id), arguments))
        return 1;
    if (!fs::exists(folder / "hold"))
        return 0;
    while (fs::exists(folder / "hold"))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::ofstream(folder / ("ended-" + id)) ? 0 : 1;
}

} // namespace

int main(int argc, char** /*argv*/) {
    try {
        return Run(argc - 1);
    } catch (const std::exception&) {
        return 1;
    }
}
