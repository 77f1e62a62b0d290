// Stands in for an on-access virus scanner, an indexer or a sync client: watches a folder with
// ReadDirectoryChangesW and opens each file that appears in it, by creation or by a rename, holding
// it for 200 ms with full sharing, as such programs do. Writes "watching" into READY once the watch
// is set, and a line "held NAME" into READY for each file it held.
// Usage: scanner_standin FOLDER READY
#include <string>
#include <vector>
#include <windows.h>

namespace {

void Note(const std::wstring& ready, const std::wstring& line) {
    const HANDLE file = ::CreateFileW(ready.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = line + L"\n";
    std::string bytes(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(),
                                                                     static_cast<int>(text.size()),
                                                                     nullptr, 0, nullptr, nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

void Hold(const std::wstring& path) {
    constexpr DWORD kHeld = 200; // milliseconds
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    ::Sleep(kHeld);
    ::CloseHandle(file);
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 3)
        return 2;
    const std::wstring folder = argv[1];
    const std::wstring ready = argv[2];
    const HANDLE watched = ::CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched == INVALID_HANDLE_VALUE)
        return 1;
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<DWORD> buffer(16384);
    const auto watch = [&] {
        ::ResetEvent(overlapped.hEvent);
        return ::ReadDirectoryChangesW(
                   watched, buffer.data(), static_cast<DWORD>(buffer.size()) * DWORD{sizeof(DWORD)},
                   FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped, nullptr) != 0;
    };
    if (!watch())
        return 1;
    Note(ready, L"watching");
    for (;;) {
        DWORD size = 0;
        if (!::GetOverlappedResult(watched, &overlapped, &size, TRUE))
            return 1;
        std::vector<std::wstring> appeared;
        for (auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data());
             size > 0;) {
            if (entry->Action == FILE_ACTION_ADDED || entry->Action == FILE_ACTION_RENAMED_NEW_NAME)
                appeared.emplace_back(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (entry->NextEntryOffset == 0)
                break;
            entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
                reinterpret_cast<const char*>(entry) + entry->NextEntryOffset);
        }
        if (!watch())
            return 1;
        for (const std::wstring& name : appeared) {
            Hold(std::wstring(folder).append(L"\\").append(name));
            Note(ready, L"held " + name);
        }
    }
}
