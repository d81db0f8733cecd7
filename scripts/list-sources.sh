#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Prints the path of every C and C++ file of the project (.c, .cpp, .h),
# from the top folder, sorted. Build folders, whatever their names (any
# folder holding a CMakeCache.txt), and CPack's and CTest's work folders are
# left out. Reads the files themselves, so it needs no git: it works the
# same in a clone, an unpacked source tree and on a fresh machine.
set -eu
cd "$(dirname "$0")/.."
find . \( -name .git -o -name _CPack_Packages -o -name Testing -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
    -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's#^\./##' | LC_ALL=C sort
