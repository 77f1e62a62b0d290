#pragma once

// Moving a copy's bytes from one open file to another. Windows builds only.

#include "platform/ApiWindows.h"

#include <cstdint>

namespace quorvale {

// Copies up to the whole file.
inline constexpr std::uint64_t kWholeFile = UINT64_MAX;

// Moves the file pointer of `file` to `offset` from its start.
bool MoveTo(HANDLE file, std::uint64_t offset);

// Makes `file` end at `size` bytes.
bool EndAt(HANDLE file, std::uint64_t size);

// Copies up to `count` bytes from where `from` stands to where `to` stands, to the end of `from`
// when it has fewer. Gives the error (ERROR_IO_DEVICE for a write that makes no progress), and
// the number of bytes copied in `copied`.
DWORD CopyBytes(HANDLE from, HANDLE to, std::uint64_t count, std::uint64_t& copied);

} // namespace quorvale
