/*
 * Sets the position and the end of open files and copies bytes between them in chunks of up to 1
 * MiB, working from the file pointers and leaving them moved.
 */
#include "platform/BytesWindows.h"

#include <vector>

namespace quorvale {

bool MoveTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

bool EndAt(HANDLE file, std::uint64_t size) {
    // SetEndOfFile cuts or extends at the file pointer, which therefore moves first and stays at
    // the new end.
    return MoveTo(file, size) && ::SetEndOfFile(file) != 0;
}

DWORD CopyBytes(HANDLE from, HANDLE to, std::uint64_t count, std::uint64_t& copied) {
    constexpr DWORD kChunk = DWORD{1} << 20;
    std::vector<char> buffer(kChunk);
    copied = 0;
    while (copied < count) {
        // Compared in 64 bits before the narrowing to DWORD, so kWholeFile simply gives full
        // chunks.
        const std::uint64_t wanted = count - copied < kChunk ? count - copied : kChunk;
        DWORD read = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(wanted), &read, nullptr))
            return ::GetLastError();
        if (read == 0)
            return 0;
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!::WriteFile(to, buffer.data() + done, read - done, &written, nullptr))
                return ::GetLastError();
            if (written == 0)
                return ERROR_IO_DEVICE;
            done += written;
        }
        // Counts only chunks written in full; after a failed write, `to` may hold more than
        // `copied` says.
        copied += read;
    }
    return 0;
}

} // namespace quorvale
