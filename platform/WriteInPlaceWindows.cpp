#include "platform/WriteInPlaceWindows.h"

#include "platform/BytesWindows.h"
#include "platform/FailureWindows.h"
#include "platform/HandleWindows.h"

namespace quorvale {

bool MayWriteInPlace(DWORD error) {
    // What another program's holding explains, but a locked range, which an overwrite meets too.
    return MayPass(error) && error != ERROR_LOCK_VIOLATION;
}

void WriteInPlace(HANDLE content, std::uint64_t size, const std::wstring& target,
                  const std::string& name) {
    Handle file;
    // Writing alone, as a plain overwrite asks, so that a holder who shares writing but not
    // reading lets it in.
    if (const DWORD error = OpenRetried(file, target, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                        kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL))
        RaiseOn(error, name);
    LARGE_INTEGER oldSize{};
    if (!::GetFileSizeEx(file.get(), &oldSize))
        RaiseOn(::GetLastError(), name);
    const auto kept = static_cast<std::uint64_t>(oldSize.QuadPart);
    std::uint64_t copied = 0;
    if (size > kept) {
        const bool reserved =
            EndAt(file.get(), size) && MoveTo(file.get(), kept) && MoveTo(content, kept);
        const DWORD error =
            reserved ? CopyBytes(content, file.get(), size - kept, copied) : ::GetLastError();
        if (error != 0) {
            EndAt(file.get(), kept);
            ::FlushFileBuffers(file.get());
            RaiseOn(error, name);
        }
    }
    const std::uint64_t overwritten = size < kept ? size : kept;
    if (!MoveTo(file.get(), 0) || !MoveTo(content, 0))
        RaiseOn(::GetLastError(), name);
    if (const DWORD error = CopyBytes(content, file.get(), overwritten, copied))
        RaiseOn(error, name);
    if (!EndAt(file.get(), size) || !::FlushFileBuffers(file.get()))
        RaiseOn(::GetLastError(), name);
}

} // namespace quorvale
