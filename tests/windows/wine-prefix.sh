#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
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
fonts() {
    # Wine's own symbol font draws the title bar's buttons and the menus'
    # marks; this Wine does not find it where Debian puts it.
    for font in /usr/share/wine/fonts/marlett.ttf; do
        [ -f "$font" ] && [ ! -f "$prefix/drive_c/windows/Fonts/$(basename "$font")" ] &&
            cp "$font" "$prefix/drive_c/windows/Fonts/"
    done
    return 0
}
if [ ! -f "$prefix/.vantrel-ready" ]; then
    rm -rf "$prefix"
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver --wait
    touch "$prefix/.vantrel-ready"
fi
fonts
sh "$(dirname "$0")/no-crash-dialog.sh" "$wine" "$prefix"
