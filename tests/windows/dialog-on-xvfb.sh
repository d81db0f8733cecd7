#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Runs a Windows test program under Wine with a real X server (Xvfb) to draw
# its windows on, in the window tests' own Wine prefix. Skips (77) where Xvfb
# is missing.
#   dialog-on-xvfb.sh WINE PREFIX PROGRAM.exe [ARGUMENTS...]
set -u
wine=$1
prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
work=$(mktemp -d)
xvfb=""
cleanup() {
    # Only this prefix's processes: what Wine started for the program.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

sh "$here/wine-prefix.sh" "$wine" "$prefix" || { echo "FAILED: no Wine prefix $prefix"; exit 1; }
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
waited=0
until [ -s "$work/display" ]; do
    waited=$((waited + 1))
    [ "$waited" -lt 100 ] || { echo "FAILED: Xvfb did not start"; exit 1; }
    sleep 0.1
done
DISPLAY=":$(cat "$work/display")" WINEPREFIX=$prefix WINEDEBUG=-all \
    WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=" "$wine" "$@"
