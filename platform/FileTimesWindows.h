#pragma once

#include "platform/ApiWindows.h"
#include "platform/FileTimes.h"

namespace quorvale {

// The system's FILETIME, 100-nanosecond ticks in UTC since 1601, and the program's FileTime.
FileTime FromFiletime(const FILETIME& time);
FILETIME ToFiletime(FileTime time);

} // namespace quorvale
