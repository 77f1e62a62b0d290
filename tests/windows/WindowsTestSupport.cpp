/*
 * Finds the full path of the running program, however long it is.
 */
#include "WindowsTestSupport.h"

#include <string>
#include <windows.h>

namespace quorvale::test {

std::filesystem::path ThisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path cut short returns the whole buffer size, so only less is complete.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace quorvale::test
