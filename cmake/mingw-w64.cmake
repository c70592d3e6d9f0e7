# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread needs). tools/build_windows.sh passes this file as
# CMAKE_TOOLCHAIN_FILE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WXOWL_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WXOWL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WXOWL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${WXOWL_MINGW_PREFIX}-windres)

# Headers and libraries from the MinGW-w64 tree only; programs (cmake, windres) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WXOWL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the programs the build makes, for the tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
