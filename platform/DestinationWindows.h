#pragma once

// The destination of a copy as a plain overwrite meets it: the file that its links lead to, and
// whether it may be overwritten. Windows builds only.

#include "platform/ApiWindows.h"

#include <string>

namespace quorvale {

// The file that `path` names, through the links it may be: the copy replaces a link's target, as
// a plain overwrite does, and keeps the link. `path` itself when nothing is there, or when it is
// no link and the system cannot say its final path. Raises on `name`, the destination as the
// caller gave it, when `path` is a link whose target cannot be told, rather than replace the link.
std::wstring LinkTarget(const std::wstring& path, const std::string& name);

// Refuses what a plain overwrite of the existing `target` would refuse: a folder, a read-only
// file, a file this user may not write, a file that another program holds without sharing it.
// A failure is raised on `name`, the destination as the caller gave it, and names it.
void CheckOverwritable(const std::wstring& target, DWORD attributes, const std::string& name);

} // namespace quorvale
