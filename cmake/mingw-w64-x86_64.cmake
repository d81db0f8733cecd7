# SPDX-License-Identifier: BSD-3-Clause
# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread
# model), linked statically: the programs need no DLL beyond Windows' own.
# Programs built here run under Wine, so CTest (and try_run) work as usual.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH="<dcmtk prefix>;<googletest prefix>" ...
#
# scripts/windows-deps.sh builds those prefixes and prints them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW}-windres)

# Look for libraries only in MinGW's own tree and in the prefixes given
# (CMAKE_PREFIX_PATH), never among the build machine's Linux libraries.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: a DLL found here would have to ship beside the program.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The C and C++ runtimes and winpthreads go into every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Windows programs run under Wine, in one prefix that is set up once
# (scripts/windows-deps.sh) and kept with the other cached parts.
if(DEFINED ENV{VANTREL_CACHE})
    set(VANTREL_CACHE "$ENV{VANTREL_CACHE}")
else()
    set(VANTREL_CACHE /var/cache/vantrel)
endif()
find_program(VANTREL_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANTREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env WINEPREFIX=${VANTREL_CACHE}/wineprefix WINEDEBUG=-all ${VANTREL_WINE})
endif()
