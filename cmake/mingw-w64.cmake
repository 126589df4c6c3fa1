# Cross-builds for 64-bit Windows with mingw-w64 on Linux; the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread variant: the win32 one has no std::thread, std::mutex or std::future.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: without the C++ and thread run-times linked in they need
# DLLs that a plain Windows (or Wine) installation does not have.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the tests and the build's own tools, always through tools/wine: it fixes the
# address layout that Wine's loader needs (see there).
find_program(QUORVIX_WINE_LOADER NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUORVIX_WINE_LOADER)
    get_filename_component(QUORVIX_WINE ${CMAKE_CURRENT_LIST_DIR}/../tools/wine ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVIX_WINE})
endif()
