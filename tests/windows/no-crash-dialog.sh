#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Wine's debugger, called when a program crashes, prints the backtrace and
# then, on a display, opens a dialog that waits for a click: a test would
# hang until CI gives up. Turned off once per prefix; the backtrace is still
# printed.
#   no-crash-dialog.sh WINE PREFIX
set -eu
wine=$1
prefix=$2
grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" 2>/dev/null && exit 0
WINEPREFIX=$prefix WINEDEBUG=-all "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f >/dev/null 2>&1
WINEPREFIX=$prefix wineserver --wait
grep -q '"ShowCrashDialog"=dword:00000000' "$prefix/user.reg" || {
    echo "no-crash-dialog.sh: could not turn off Wine's crash dialog in $prefix" >&2
    exit 1
}
