# Cross build of the 32-bit Windows console program with Debian's mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix-thread variant: the default win32-thread one has no std::thread.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2, which every Windows since 8 requires: at the compiler's default (Pentium Pro) the
# sorter's prefetches compile to nothing, and on 2^26 bytes of DNA on one CPU it took 1.28 of
# divbwt's time against 0.68 with them (under wine, least of 3). Windows keeps a 32-bit thread's
# stack aligned to only 4 bytes, so functions that keep SSE values on the stack realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")

# Static: the program needs no DLL beyond Windows' own. Large-address aware: on 64-bit Windows
# the process gets 4 GiB of address space instead of 2, for longer words; nothing in it keeps
# addresses in signed integers.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--large-address-aware")
