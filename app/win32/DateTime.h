#pragma once

#include "platform/FileTimes.h"

#include <string>

namespace quorvale {

// The time in the user's own format, as the system words it for the user's locale: the short
// date and the time of day without seconds, in local time ("20/12/2026 10:31"). UTF-8.
std::string SystemDateTime(FileTime time);

} // namespace quorvale
