#!/bin/sh
# Makes the Wine prefix that the window and installer tests use, once: their
# own, so that what they install, and the processes they end, stay theirs.
# A virtual desktop gives the windows the frame, title bar and system menu
# that Wine draws itself, as on Windows, with no window manager needed.
#   wine-prefix.sh WINE PREFIX
set -eu
wine=$1
prefix=$2
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.lock"
flock 8
[ -f "$prefix/.vantrel-ready" ] && exit 0
rm -rf "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wineserver --wait
touch "$prefix/.vantrel-ready"
