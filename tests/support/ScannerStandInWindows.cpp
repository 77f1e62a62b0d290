// Stands in for an on-access virus scanner, an indexer or a sync client: watches a folder with
// ReadDirectoryChangesW and opens each file that appears in it, by creation or by a rename, each
// on its own and as soon as it can: refused for sharing, it tries again every millisecond, for
// ten seconds at most, until the file is gone. It opens each for reading with the sharing SHARING
// (the FILE_SHARE_ bits: 7 shares reading, writing and deleting, 3 all but deleting) and holds it
// MILLISECONDS, 7 and 200 unless given. Writes "watching" into READY once the watch is set, a line
// "held NAME" for each file once it let go of it, and "missed NAME" for each file that went
// before it could open it.
// Usage: scanner_standin FOLDER READY [SHARING [MILLISECONDS]]
#include <cwchar>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace {

CRITICAL_SECTION noting;
std::wstring ready;
DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
DWORD held = 200; // milliseconds

void Note(const std::wstring& line) {
    const std::wstring text = line + L"\n";
    std::string bytes(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(),
                                                                     static_cast<int>(text.size()),
                                                                     nullptr, 0, nullptr, nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    ::EnterCriticalSection(&noting);
    const HANDLE file =
        ::CreateFileW(ready.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    ::LeaveCriticalSection(&noting);
}

// A file that appeared: its path, and its name as the watch reported it.
struct Appeared {
    std::wstring path;
    std::wstring name;
};

DWORD WINAPI Hold(void* parameter) {
    const std::unique_ptr<const Appeared> appeared(static_cast<const Appeared*>(parameter));
    for (int tries = 0; tries < 10'000; ++tries) {
        const HANDLE file = ::CreateFileW(appeared->path.c_str(), GENERIC_READ, sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::Sleep(held);
            ::CloseHandle(file);
            Note(L"held " + appeared->name);
            return 0;
        }
        // Held by another without the sharing asked for, or on Windows going (delete pending).
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        ::Sleep(1);
    }
    Note(L"missed " + appeared->name);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc < 3 || argc > 5)
        return 2;
    const std::wstring folder = argv[1];
    ready = argv[2];
    if (argc > 3)
        sharing = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
    if (argc > 4)
        held = static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10));
    ::InitializeCriticalSection(&noting);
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
    Note(L"watching");
    for (;;) {
        DWORD size = 0;
        if (!::GetOverlappedResult(watched, &overlapped, &size, TRUE))
            return 1;
        std::vector<std::wstring> names;
        for (auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data());
             size > 0;) {
            if (entry->Action == FILE_ACTION_ADDED || entry->Action == FILE_ACTION_RENAMED_NEW_NAME)
                names.emplace_back(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (entry->NextEntryOffset == 0)
                break;
            entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
                reinterpret_cast<const char*>(entry) + entry->NextEntryOffset);
        }
        // Watched again first, so that no change is missed while the files are opened.
        if (!watch())
            return 1;
        for (const std::wstring& name : names) {
            auto* appeared = new Appeared{std::wstring(folder).append(L"\\").append(name), name};
            const HANDLE holding = ::CreateThread(nullptr, 0, Hold, appeared, 0, nullptr);
            if (holding == nullptr)
                return 1;
            ::CloseHandle(holding);
        }
    }
}
