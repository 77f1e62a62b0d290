#pragma once

// The Windows API's headers as the platform's Windows files include them. Windows builds only.

#include <windows.h>

// <windows.h> renames CopyFile to CopyFileA or CopyFileW; the platform's own CopyFile keeps its
// name.
#undef CopyFile
