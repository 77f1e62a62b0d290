#include "platform/FailureWindows.h"
#include "platform/PathsWindows.h"
#include "platform/Process.h"

namespace quorvale {
namespace {

// The current directory, or nothing when the system cannot tell.
std::wstring WideCurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size)
        return {};
    folder.resize(length);
    return folder;
}

} // namespace

std::string CurrentFolder() {
    return Narrow(WideCurrentFolder());
}

std::int64_t StartProgram(const std::string& command, ShowMode /*show*/) {
    // The full path as the application name, since Windows would look for a bare name in this
    // program's own folder and along PATH before and after the current directory.
    const std::wstring folder = WideCurrentFolder();
    if (folder.empty())
        RaiseError(::GetLastError());
    const std::wstring program = PathIn(folder, WidePath(command));
    const DWORD attributes = AttributesOf(program);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        Raise(IsNotFound(error) ? kFileNotFound : NumberForError(error), error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RaiseFolderInTheWay(command);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNOACTIVATE; // the one ShowMode there is
    // The program's path alone, quoted, so that a folder with spaces in its name gives the game
    // no arguments.
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &started)) {
        const DWORD error = ::GetLastError();
        Raise(IsNotFound(error) ? kFileNotFound : NumberForError(error), error, command);
    }
    // The game is not waited for or watched: it runs on by itself, after this program too.
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return started.dwProcessId;
}

} // namespace quorvale
