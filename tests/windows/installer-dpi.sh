#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The installer's last page shows the picture drawn for the display's scale:
# run by keyboard under Wine at 96, 144 and 192 DPI, it unpacks for that
# page (modern-wizard.bmp in its plug-in folder) the picture at 100%, 150%
# and 200% of 164x314 pixels. Skips (77) where Xvfb or xdotool is missing.
# Every wait has its deadline, and a failure shows what the screen showed
# (tests/xvfb-session.sh).
#   installer-dpi.sh WINE PREFIX SETUP.exe
set -u
wine=$1
prefix=$2
setup=$3
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
. "$here/../xvfb-session.sh"
desktop='HKCU\Control Panel\Desktop'
cleanup() {
    # The prefix's DPI as the other tests expect it, and only its processes ended.
    WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null
    WINEPREFIX=$prefix timeout 60 "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1
    WINEPREFIX=$prefix timeout 20 wineserver -w 2>/dev/null
    x_stop
    rm -rf "$work"
}
trap cleanup EXIT

timeout 120 sh "$here/wine-prefix.sh" "$wine" "$prefix" || x_fail "could not set up the Wine prefix $prefix in 120 s"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
x_start 570

temp=$("$wine" winepath -u "$("$wine" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')
[ -d "$temp" ] || x_fail "no temporary folder in $prefix"

# The picture the running installer unpacked for its last page, as WIDTHxHEIGHT.
picture() {
    for file in "$temp"/ns*.tmp/modern-wizard.bmp; do
        [ -f "$file" ] || continue
        python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(26)
if data[:2] == b"BM" and len(data) == 26:
    print("%dx%d" % struct.unpack_from("<ii", data, 18))' "$file"
    done
}
finish_page() {
    [ -n "$(picture)" ] && xdo search --onlyvisible --name '^Vantrel Setup *$' >/dev/null 2>&1
}
setup_window() {
    xdo search --onlyvisible --name '^Vantrel Setup *$' >/dev/null 2>&1
}

for case in 96:164x314 144:246x471 192:328x628; do
    dpi=${case%%:*}
    expected=${case#*:}
    # Each run in a Wine started afresh, which reads the DPI as it starts.
    timeout 20 wineserver -k 2>/dev/null
    timeout 20 wineserver -w 2>/dev/null
    rm -rf "$temp"/ns*.tmp
    timeout 60 "$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        x_fail "could not set $dpi DPI"
    app_log="$work/setup-$dpi.log"
    "$wine" "$setup" >"$app_log" 2>&1 &
    # shellcheck disable=SC2034 # x_wait gives up as soon as the installer has ended
    app=$!
    x_wait 120 "the installer's first page at $dpi DPI" setup_window
    # Next, then Install; the last page follows the installation.
    for _ in 1 2; do
        sleep 1
        id=$(xdo search --onlyvisible --name '^Vantrel Setup *$' | head -n 1)
        xdo windowfocus --sync "$id" key Return >/dev/null 2>&1
    done
    x_wait 120 "the last page at $dpi DPI" finish_page
    shown=$(picture)
    [ "$shown" = "$expected" ] || x_fail "at $dpi DPI the last page's picture is $shown, not $expected"
    echo "$dpi DPI: the last page shows the $shown picture"
    timeout 20 wineserver -k 2>/dev/null
done
echo "the installer's last page shows the picture drawn for the display's scale"
