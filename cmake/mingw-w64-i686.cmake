# Cross-compiles for 32-bit Windows with Debian's mingw-w64 toolchain and runs what it builds under
# wine's 32-bit loader: try_run checks and the tests' CTest commands alike. The program is 32-bit
# like the game it serves, so that Windows gives it the game's view of the game folder (see
# app/win32/Quorvale.manifest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORVALE_MINGW_TRIPLET i686-w64-mingw32)
# The variant whose C++ runtime uses Win32 threads itself. The posix variant builds its runtime
# on winpthread, which then comes into every program, one that makes no thread too: the runtime
# locks the first use of static variables and the exceptions' emergency memory with it. This one
# lacks std::thread and std::mutex, which nothing here uses.
set(CMAKE_C_COMPILER ${QUORVALE_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${QUORVALE_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${QUORVALE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross toolchain only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVALE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Sections aligned to whole pages in the file as in memory: wine maps such an image from the file,
# whereas one of ld's default 512-byte alignment it reads whole, debugging information included,
# into memory of its own. Windows maps either kind; the file grows by a few pages.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--file-alignment,4096")

# Debian's wine32 puts its 32-bit loader and the server outside PATH; the wine package adds them
# to it. With wine64 beside it the 64-bit server serves both loaders, and the prefix is one of
# both kinds; the program runs as a 32-bit process either way.
find_program(QUORVALE_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUORVALE_WINE NAMES wine)
find_program(QUORVALE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(QUORVALE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVALE_WINE})
endif()
