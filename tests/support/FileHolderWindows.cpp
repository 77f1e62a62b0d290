// Stands in for a program that holds a file open while the copies run, as the running game holds
// its settings: opens FILE with the access ACCESS (r, w or rw) and the sharing SHARING (the
// FILE_SHARE_ bits: 1 reading, 2 writing, 4 deleting) and holds it until it is ended. Writes
// "held" into READY once the file is open, or "refused ERROR" when it cannot be opened.
// Usage: file_holder FILE ACCESS SHARING READY
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

void Note(const wchar_t* ready, const std::string& line) {
    const HANDLE file = ::CreateFileW(ready, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 5)
        return 2;
    const std::wstring access = argv[2];
    DWORD rights = 0;
    if (access.find(L'r') != std::wstring::npos)
        rights |= GENERIC_READ;
    if (access.find(L'w') != std::wstring::npos)
        rights |= GENERIC_WRITE;
    const auto sharing = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    const HANDLE file = ::CreateFileW(argv[1], rights, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Note(argv[4], "refused " + std::to_string(::GetLastError()));
        return 1;
    }
    Note(argv[4], "held");
    ::Sleep(INFINITE);
    return 0;
}
