#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The installer under Wine: a silent install (/S) for the user, without
# administrator rights; the installed vantrel-cli.exe renames a real file set
# with the names the Linux build gives; a silent uninstall leaves no file, no
# shortcut and no registry key behind.
#   installer.sh WINE PREFIX SETUP.exe NAMES
# NAMES: the header with the expected names (tests/fixtures/PydicomFileSet.h).
set -u
wine=$1
prefix=$2
setup=$3
names_header=$4
here=$(cd "$(dirname "$0")" && pwd)
pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel'

command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed"; exit 77; }
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

work=$(mktemp -d)
# Only this prefix's processes: what Wine started for the installer.
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

sh "$here/wine-prefix.sh" "$wine" "$prefix" || fail "could not set up the Wine prefix $prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

unix_path() {
    "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'
}
windows_folder() {
    "$wine" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'
}
registered() {
    "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# It asks for no elevation: the manifest's level is asInvoker.
grep -aq 'level="asInvoker"' "$setup" || fail "the installer asks for elevation"

folder=$(unix_path "$(windows_folder LOCALAPPDATA)\\Programs\\Vantrel")
shortcut=$(unix_path "$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Vantrel.lnk")
[ -n "$folder" ] && [ -n "$shortcut" ] || fail "no per-user folders in $prefix"
[ ! -e "$folder" ] || fail "$folder is there before the install"

"$wine" "$setup" /S || fail "the silent install failed"
for file in bin/vantrel.exe bin/vantrel-cli.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the install lacks $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
[ "$(registered DisplayName)" = "Vantrel" ] || fail "no uninstall entry under $key"
[ "$(unix_path "$(registered InstallLocation)")" = "$folder" ] || fail "the uninstall entry names another folder"

# The installed program renames a real file set in place.
set_folder="$work/set"
mkdir "$set_folder"
cp -r "$pydicom/DICOMDIR" "$pydicom/77654033" "$pydicom/98892001" "$pydicom/98892003" "$set_folder/"
"$wine" "$folder/bin/vantrel-cli.exe" "$("$wine" winepath -w "$set_folder" 2>/dev/null | tr -d '\r')" \
    >"$work/cli.log" 2>&1 || { cat "$work/cli.log"; fail "the installed vantrel-cli.exe failed"; }
python3 - "$names_header" "$set_folder" <<'PY' || fail "the installed vantrel-cli.exe gave other names"
import os, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
expected = sorted(m[1] for m in re.findall(r'\{"([^"]*)",\s*"([^"]*\.IMA)",\s*"([^"]*)"\}', text))
actual = sorted(name for name in os.listdir(sys.argv[2]) if name.endswith(".IMA"))
if len(expected) != 31 or actual != expected:
    print("expected", len(expected), "names, found", len(actual))
    for name in sorted(set(expected) ^ set(actual)):
        print("  differs:", name)
    sys.exit(1)
PY

# The uninstaller runs from a copy in the temporary folder and returns at
# once: wait for it to finish.
"$wine" "$folder/Uninstall.exe" /S || fail "the silent uninstall failed"
tries=0
while [ -e "$folder" ] || [ -e "$shortcut" ] || [ -n "$(registered DisplayName)" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 60 ] || fail "left behind:$([ -e "$folder" ] && find "$folder" | sed 's/^/ /')$([ -e "$shortcut" ] && echo " $shortcut")$("$wine" reg query "$key" >/dev/null 2>&1 && echo " $key")"
    sleep 1
done
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the registry key $key is left"
echo "installed, renamed 31 files with the installed vantrel-cli.exe, uninstalled without a trace"
