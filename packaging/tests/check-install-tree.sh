#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Installs the build into a scratch folder and checks what a Debian system
# gets from it: the programs, compressed manuals, the package documentation
# and, with the dialog program, its menu entry, metadata and themed icons.
#   check-install-tree.sh BUILD_DIR with-dialog|without-dialog
set -eu
build="$1" dialog="$2"
root=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" > /dev/null
share="$root/usr/share"
fail=0
problem() { echo "$*" >&2; fail=1; }
need() { [ -f "$root/$1" ] || problem "not installed: /$1"; }

# Reproducible gzip: no name and a zero time stamp in the header (bytes 4-7).
check_gzip() {
    need "$1"
    [ -f "$root/$1" ] || return 0
    gzip -t "$root/$1" || problem "/$1 is no valid gzip file"
    [ "$(od -An -tx1 -j3 -N5 "$root/$1" | tr -d ' ')" = "0000000000" ] ||
        problem "/$1 carries a file name or time stamp"
}

programs="vantrel-cli"
[ "$dialog" = with-dialog ] && programs="vantrel $programs"
for program in $programs; do
    [ -x "$root/usr/bin/$program" ] || problem "not installed: /usr/bin/$program"
    check_gzip "usr/share/man/man1/$program.1.gz"
done
need usr/share/doc/vantrel/copyright
check_gzip usr/share/doc/vantrel/changelog.gz

if [ "$dialog" = with-dialog ]; then
    desktop="$share/applications/vantrel.desktop"
    need usr/share/applications/vantrel.desktop
    need usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$root/usr/bin/$exec" ] || problem "the menu entry starts '$exec', which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    # Each themed icon must be as large as the folder it sits in says.
    for size in 16 32 48 64 128 256; do
        png="$share/icons/hicolor/${size}x${size}/apps/$icon.png"
        if [ ! -f "$png" ]; then problem "no ${size}x${size} icon '$icon'"; continue; fi
        file -b "$png" | grep -q "PNG image data, $size x $size," ||
            problem "$png is not a ${size}x${size} PNG: $(file -b "$png")"
    done
else
    [ ! -e "$share/applications" ] || problem "a menu entry without the dialog program"
fi
exit $fail
