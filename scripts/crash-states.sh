#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Power cuts, the long run: vantrel-cli copies and moves on ext4, XFS and
# btrfs disks whose every write and flush is logged (write-log-fs under a
# loop device); every state a power cut could leave is rebuilt, mounted and
# checked. Needs root, /dev/fuse and loop devices.
#
#   scripts/crash-states.sh [--cli PATH] [--only TEXT] [--scenario NAME] [--list]
#                           [--flush-states N] [--reordered N] [--seed N]
#                           [--jobs N] [--markdown FILE]
#
# Defaults: at most 24 flush and 12 reordered states per scenario
# (--flush-states 0 --reordered 0: all of them). Uses the build in $BUILD_DIR
# (default: build), building what the suite needs first; --cli tests another
# build of vantrel-cli with this build's tools. The shorter version runs in
# the test suite as reliability.crash_states.
set -eu
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j 2 --target vantrel-cli make-fileset faultshim write-log-fs

export RELIABILITY_CLI="$PWD/$build/cli/vantrel-cli"
export RELIABILITY_MAKE_FILESET="$PWD/$build/tests/reliability/make-fileset"
export RELIABILITY_FAULTSHIM="$PWD/$build/tests/reliability/faultshim.so"
export RELIABILITY_WRITE_LOG_FS="$PWD/$build/tests/reliability/write-log-fs"
export PYTHONDONTWRITEBYTECODE=1
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cd tests/reliability
exec "$python" crash_states.py "$@"
