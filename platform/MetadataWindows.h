#pragma once

// What a copy's file is given, as a copy made by Windows has it: its attributes and the source's
// time of last change. Windows builds only.

#include "platform/ApiWindows.h"

namespace quorvale {

// The attributes that a file can be given out of `attributes`; the others belong to how it is
// stored.
DWORD SettableAttributes(DWORD attributes);

// Gives the copy `attributes` and the time of last change of `source`, as far as its volume
// keeps them: what it cannot keep (attributes on a FAT volume under wine) is left out, and the
// copy is made all the same.
void Describe(HANDLE copy, DWORD attributes, HANDLE source);

} // namespace quorvale
