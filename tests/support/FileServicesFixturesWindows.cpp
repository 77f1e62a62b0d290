/*
 * Starts and ends other programs, lists folders and holds files open through the Win32 API.
 * StartedProgram and HeldFile own their handles and close them when destroyed. A failed start or
 * open does not throw, so started() or held() must be asked before the object is relied on.
 */
#include "tests/support/FileServicesFixturesWindows.h"

#include "tests/support/ThisProgramWindows.h"

namespace quorvale::test {

namespace fs = std::filesystem;

bool Eventually(const std::function<bool()>& done) {
    // Only the sleeps are counted, 6000 of 10 ms, so a slow `done` lengthens the wait. The call
    // after the loop catches what came true during the last sleep.
    for (int waited = 0; waited < 60'000; waited += 10) {
        if (done())
            return true;
        ::Sleep(10);
    }
    return done();
}

StartedProgram::StartedProgram(const char* program, const std::wstring& arguments) {
    // The quotes keep a path with spaces in one piece. The string is not const because
    // CreateProcessW may write into it.
    std::wstring commandLine =
        L"\"" + (ThisProgram().parent_path() / program).wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process_) != 0;
    if (started_)
        ::CloseHandle(process_.hThread);
}

StartedProgram::~StartedProgram() {
    if (!started_)
        return;
    kill();
    ::CloseHandle(process_.hProcess);
}

bool StartedProgram::running() const {
    return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

void StartedProgram::kill() {
    // TerminateProcess returns before the process is gone; the wait makes sure that it has ended.
    if (running())
        ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
}

DWORD StartedProgram::exitCode() {
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    // An exit code that cannot be read is given as 0xFFFFFFFF.
    return ::GetExitCodeProcess(process_.hProcess, &code) ? code : ~DWORD{0};
}

std::set<std::wstring> NamesIn(const fs::path& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

HeldFile::HeldFile(const fs::path& path, DWORD sharing, DWORD access)
    : handle_(::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldFile::~HeldFile() {
    if (held())
        ::CloseHandle(handle_);
}

} // namespace quorvale::test
