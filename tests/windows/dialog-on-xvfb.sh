#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Runs a Windows test program under Wine with a real X server (Xvfb) to draw
# its windows on, in the window tests' own Wine prefix. Skips (77) where Xvfb
# is missing. A program that does not end in time (a window waiting for a
# person) fails, showing what the screen showed (tests/xvfb-session.sh).
#   dialog-on-xvfb.sh WINE PREFIX PROGRAM.exe [ARGUMENTS...]
set -u
wine=$1
prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
work=$(mktemp -d)
. "$here/../xvfb-session.sh"
cleanup() {
    # Only this prefix's processes: what Wine started for the program.
    WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null
    x_stop
    rm -rf "$work"
}
trap cleanup EXIT

timeout 120 sh "$here/wine-prefix.sh" "$wine" "$prefix" || x_fail "could not set up the Wine prefix $prefix in 120 s"
# The program ends, or is ended with a report, well within CTest's 300 s.
x_start 270
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=" "$wine" "$@" &
app=$!
deadline=$(($(date +%s) + $(x_seconds 270)))
while kill -0 "$app" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        x_fail "$(basename "$1") did not end within the test's time; a window may be waiting for a person"
    sleep 0.5
done
wait "$app"
