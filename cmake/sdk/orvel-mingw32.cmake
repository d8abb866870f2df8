# Toolchain file for building a game for ORVEL's Windows runtime: 32-bit Windows with MinGW-w64
# (Debian: g++-mingw-w64-i686-posix). Pass it as CMAKE_TOOLCHAIN_FILE; the game needs no Windows
# libraries of its own beyond what its compiler brings.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The SDK itself is found wherever CMAKE_PREFIX_PATH points.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
