#pragma once

#include <string>

namespace quorvale {

// The failure number of a system error code (errno) that names no missing path: 70, 61, 57 or 75.
int NumberForError(int error);

// Raises failure `number` for the system error `error` (see RaiseSystemError).
[[noreturn]] void Raise(int number, int error);

} // namespace quorvale
