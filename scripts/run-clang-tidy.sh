#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Runs clang-tidy (checks in .clang-tidy) over the product's own sources on
# this system: the engine, the POSIX platform layer, the Qt dialog layer, the
# dialog program and the CLI. Fails on any finding.
set -eu
cd "$(dirname "$0")/.."
build=${TIDY_BUILD_DIR:-build-tidy}
cmake --preset dev -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVANTREL_BUILD_TESTS=OFF \
      -DVANTREL_BUILD_BENCH=OFF >/dev/null
# Generated sources (Qt's resource code) must exist before they are read.
cmake --build "$build" -j "${JOBS:-2}" >/dev/null
files=$(sh scripts/list-sources.sh | grep -E '^(engine|platform|dialog|ui|cli)/.*\.cpp$' |
        grep -v -e '/win32/' -e '^engine/header/UnicodeUpperCaseTable\.cpp$')
# shellcheck disable=SC2086
clang-tidy -p "$build" --quiet --warnings-as-errors='*' $files
