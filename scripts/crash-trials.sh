#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Crash consistency, the long run: kills vantrel-cli with SIGKILL at random
# moments of copy, in-place move, delete-source and cross-file-system runs and
# checks after each that no image was lost, altered or left half-written.
#
#   scripts/crash-trials.sh [--trials N] [--seconds S] [--images N] [--pixel-bytes N] [--seed N]
#
# Defaults: 300 trials, at most 600 seconds. Uses the build in $BUILD_DIR
# (default: build), building what the trials need first. The short version
# (30 trials) runs in the test suite as reliability.crash_trials.
set -eu
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
# make-fileset and the fault shim come with the tests: asked for, also in a
# folder configured without them.
cmake -S . -B "$build" -DVANTREL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j 2 --target vantrel-cli make-fileset faultshim

export RELIABILITY_CLI="$PWD/$build/cli/vantrel-cli"
export RELIABILITY_MAKE_FILESET="$PWD/$build/tests/reliability/make-fileset"
export RELIABILITY_FAULTSHIM="$PWD/$build/tests/reliability/faultshim.so"
export PYTHONDONTWRITEBYTECODE=1
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cd tests/reliability
exec "$python" crash_trials.py "$@"
