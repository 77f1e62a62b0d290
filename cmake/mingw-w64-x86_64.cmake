# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain (the posix-threads variant)
# and runs what it builds under wine: try_run checks and the tests' CTest commands alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVALE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVALE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVALE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVALE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross toolchain only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVALE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 puts its loader and server outside PATH; the wine package adds them to it.
find_program(QUORVALE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(QUORVALE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
if(QUORVALE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVALE_WINE})
endif()
