#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The installer under Wine: a silent install (/S) for the user, without
# administrator rights, branded with Vantrel and its version; only files a
# Windows user can open (.txt with CRLF line ends) beside the programs; the
# uninstall entry with its size; the bin folder added to the user's PATH.
# The uninstaller refuses, with exit status 2 and nothing removed, while
# vantrel.exe runs, and so does an install over it; the installed vantrel-cli.exe renames a real file set
# with the names the Linux build gives; a silent uninstall then leaves no
# file, no shortcut, no registry key, and the PATH as the user has it. At
# last /NOPATH, and a PATH too long to rewrite safely, leave the PATH as it
# is, and the uninstaller, run by hand while vantrel.exe runs, asks to close
# it and retries.
# Skips (77) where Xvfb or xdotool, which run and close vantrel.exe, are
# missing.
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
environment='HKCU\Environment'

for tool in python3 Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

work=$(mktemp -d)
xvfb=""
cleanup() {
    # Only this prefix's processes: what Wine started for the installer.
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

sh "$here/wine-prefix.sh" "$wine" "$prefix" || fail "could not set up the Wine prefix $prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

# The display comes first: the desktop process that Wine starts with the
# first program of the prefix serves the later ones too, and one started
# without a display would leave every window to come without one.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1)); [ "$tries" -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

unix_path() {
    "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'
}
windows_folder() {
    "$wine" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'
}
# A value in the registry as "TYPE DATA", or nothing where it is missing.
registry() {
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p"
}
registered() {
    registry "$key" "$1" | sed 's/^[A-Z_]* //'
}
user_path() {
    registry "$environment" Path
}
set_user_path() {
    "$wine" reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 || fail "could not set the PATH"
}
wait_until_gone() {
    tries=0
    while [ -e "$folder" ] || [ -e "$shortcut" ] || [ -n "$(registered DisplayName)" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 60 ] || fail "left behind:$([ -e "$folder" ] && find "$folder" | sed 's/^/ /')$([ -e "$shortcut" ] && echo " $shortcut")$("$wine" reg query "$key" >/dev/null 2>&1 && echo " $key")"
        sleep 0.5
    done
    "$wine" reg query "$key" >/dev/null 2>&1 && fail "the registry key $key is left"
    return 0
}

# Waits up to $3 seconds (default 60) for $2 (default 1) windows whose whole
# title matches $1.
windows_titled() {
    tries=0
    until [ "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l)" -ge "${2:-1}" ]; do
        tries=$((tries + 1)); [ "$tries" -lt $((${3:-60} * 5)) ] || return 1; sleep 0.2
    done
}
# Sends keys to each window whose whole title matches $1, in turn (a window that is
# disabled behind a message box takes none).
keys_to() {
    title=$1
    shift
    for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
        timeout 20 xdotool windowfocus --sync "$id" key "$@" >/dev/null 2>&1
    done
}
# The first window of a new prefix can take Wine a few minutes on a busy
# machine; a program that has ended is not waited for.
start_vantrel() {
    "$wine" "$folder/bin/vantrel.exe" >/dev/null 2>&1 &
    app=$!
    tries=0
    until windows_titled Vantrel 1 1; do
        kill -0 "$app" 2>/dev/null || fail "vantrel.exe ended without showing its dialog"
        tries=$((tries + 1)); [ "$tries" -lt 180 ] || fail "vantrel.exe did not show its dialog in 180 s"
    done
}
# Ends vantrel.exe as the task manager would: a key sent to its dialog could
# reach the uninstaller's question instead.
close_vantrel() {
    kill "$app" 2>/dev/null
    tries=0
    while kill -0 "$app" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -ne 50 ] || kill -KILL "$app" 2>/dev/null
        [ "$tries" -lt 100 ] || fail "vantrel.exe did not end"
        sleep 0.2
    done
}

# It asks for no elevation: the manifest's level is asInvoker.
grep -aq 'level="asInvoker"' "$setup" || fail "the installer asks for elevation"

# The pages' branding line, in the installer's and the uninstaller's own
# string tables (NSIS keeps them in its LZMA-compressed header).
branding() {
    python3 "$here/nsis-contents.py" branding "$1"
}
version=$(basename "$setup" | sed -n 's/^Vantrel-\(.*\)-setup\.exe$/\1/p')
[ "$(branding "$setup")" = "Vantrel $version" ] || fail "the installer's pages show: $(branding "$setup")"

folder=$(unix_path "$(windows_folder LOCALAPPDATA)\\Programs\\Vantrel")
shortcut=$(unix_path "$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Vantrel.lnk")
[ -n "$folder" ] && [ -n "$shortcut" ] || fail "no per-user folders in $prefix"
# What an interrupted run left in this prefix goes first.
rm -rf "$folder" "$shortcut"
"$wine" reg delete "$key" /f >/dev/null 2>&1
[ ! -e "$folder" ] || fail "$folder is there before the install"

# The user's PATH before: a variable in it, so it must stay REG_EXPAND_SZ.
user_entries='%USERPROFILE%\tools;C:\Other Tools'
set_user_path "$user_entries"

"$wine" "$setup" /S || fail "the silent install failed"
for file in bin/vantrel.exe bin/vantrel-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the install lacks $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
[ "$(registered DisplayName)" = "Vantrel" ] || fail "no uninstall entry under $key"
[ "$(unix_path "$(registered InstallLocation)")" = "$folder" ] || fail "the uninstall entry names another folder"
[ "$(branding "$folder/Uninstall.exe")" = "Vantrel $version" ] ||
    fail "the uninstaller's pages show: $(branding "$folder/Uninstall.exe")"

# Beside the programs only text files, each .txt with CRLF line ends.
python3 - "$folder" <<'PY' || fail "the install carries files a Windows user cannot open"
import os, sys
root = sys.argv[1]
for folder, _, names in os.walk(root):
    for name in names:
        path = os.path.join(folder, name)
        relative = os.path.relpath(path, root)
        if name.endswith(".exe"):
            continue
        data = open(path, "rb").read()
        if not name.endswith(".txt") or data.count(b"\n") != data.count(b"\r\n") or b"\r\n" not in data:
            sys.exit(relative + " is not a .txt file with CRLF line ends")
PY

# The Apps list's size: what the folder holds, in KiB.
size=$(registry "$key" EstimatedSize)
case "$size" in REG_DWORD\ 0x*) ;; *) fail "the uninstall entry has no EstimatedSize (got: $size)" ;; esac
kib=$(($(echo "$size" | sed 's/^REG_DWORD //') + 0))
actual=$(find "$folder" -type f -printf '%s\n' | awk '{ total += $1 } END { print int(total / 1024) }')
[ "$kib" -ge $((actual - 4)) ] && [ "$kib" -le $((actual + 4)) ] ||
    fail "EstimatedSize is $kib KiB, the files take $actual KiB"

# The bin folder is on the user's PATH, after the user's own entries.
bin=$(registered InstallLocation)\\bin
[ "$(user_path)" = "REG_EXPAND_SZ $user_entries;$bin" ] || fail "the PATH is $(user_path), not the user's entries and $bin"

# While vantrel.exe runs, the uninstaller removes nothing, says why, and
# exits with status 2.
start_vantrel
"$wine" "$folder/Uninstall.exe" /S >"$work/refused.log" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "the uninstaller exited with $status while vantrel.exe runs"
grep -q "Vantrel is running" "$work/refused.log" || fail "the uninstaller did not say why: $(cat "$work/refused.log")"
for file in bin/vantrel.exe bin/vantrel-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the refused uninstall removed $file"
done
[ -f "$shortcut" ] && [ "$(registered DisplayName)" = "Vantrel" ] ||
    fail "the refused uninstall removed the shortcut or the uninstall entry"
[ "$(user_path)" = "REG_EXPAND_SZ $user_entries;$bin" ] || fail "the refused uninstall changed the PATH"

# Nor does an install over it change anything: the running program's file
# cannot be replaced, and the old program must not stay under a new version.
touch -d 2000-01-01 "$folder/bin/vantrel.exe" "$folder/bin/vantrel-cli.exe"
"$wine" "$setup" /S >"$work/reinstall.log" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "an install over the running vantrel.exe exited with $status"
grep -q "Vantrel is running" "$work/reinstall.log" || fail "the refused install did not say why: $(cat "$work/reinstall.log")"
for program in vantrel.exe vantrel-cli.exe; do
    [ "$(date -r "$folder/bin/$program" +%Y)" = 2000 ] || fail "the refused install replaced $program"
done
close_vantrel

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

# An entry the user adds meanwhile stays; only the installer's goes.
set_user_path "C:\\Later;$user_entries;$bin"
"$wine" "$folder/Uninstall.exe" /S || fail "the silent uninstall failed"
# Everything but the uninstaller's own file goes before it exits; that
# file, and so the folder, goes as soon as it has ended.
for file in bin/vantrel.exe bin/vantrel-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ ! -e "$folder/$file" ] || fail "$file is left after the uninstaller ended"
done
wait_until_gone
[ "$(user_path)" = "REG_EXPAND_SZ C:\\Later;$user_entries" ] || fail "the uninstall left the PATH as $(user_path)"

# /NOPATH: the PATH stays as it is.
"$wine" "$setup" /S /NOPATH || fail "the silent install with /NOPATH failed"
[ "$(user_path)" = "REG_EXPAND_SZ C:\\Later;$user_entries" ] || fail "/NOPATH changed the PATH to $(user_path)"
"$wine" "$folder/Uninstall.exe" /S || fail "the silent uninstall failed"
wait_until_gone
[ "$(user_path)" = "REG_EXPAND_SZ C:\\Later;$user_entries" ] || fail "the uninstall changed the PATH to $(user_path)"

# A PATH too long for the installer's strings (1024 characters) is left
# exactly as it is, rather than rewritten from a cut copy.
long_entries="$user_entries$(printf ';C:\\Tools\\%04d' $(seq 1 100))"
set_user_path "$long_entries"
"$wine" "$setup" /S || fail "the silent install with a long PATH failed"
[ "$(user_path)" = "REG_EXPAND_SZ $long_entries" ] || fail "the installer changed a PATH too long to rewrite"
"$wine" "$folder/Uninstall.exe" /S || fail "the silent uninstall failed"
wait_until_gone
[ "$(user_path)" = "REG_EXPAND_SZ $long_entries" ] || fail "the uninstaller changed a PATH too long to rewrite"

# A PATH that ends in ";", as Windows sets it up for a new user, gets the
# entry before that end and has it back afterwards.
windows_apps='%USERPROFILE%\AppData\Local\Microsoft\WindowsApps;'
set_user_path "$windows_apps"
"$wine" "$setup" /S || fail "the silent install failed"
[ "$(user_path)" = "REG_EXPAND_SZ $windows_apps$bin;" ] || fail "the PATH is $(user_path), not $windows_apps$bin;"

# Interactively, while vantrel.exe runs, the uninstaller asks to close it
# and retry: "Uninstall", the question (nothing removed yet), Vantrel
# closed, "Retry", and the uninstallation goes through; "Close".
start_vantrel
"$wine" "$folder/Uninstall.exe" >/dev/null 2>&1 &
uninstaller=$!
windows_titled 'Vantrel Uninstall *' || fail "the uninstaller showed no window"
keys_to 'Vantrel Uninstall *' Return
windows_titled 'Vantrel Uninstall *' 2 || fail "the uninstaller did not ask to close Vantrel"
[ -f "$folder/bin/vantrel-cli.exe" ] && [ -f "$folder/README.txt" ] || fail "the uninstaller removed files before asking"
close_vantrel
keys_to 'Vantrel Uninstall *' r
tries=0
while [ -e "$folder/bin/vantrel.exe" ]; do
    tries=$((tries + 1)); [ "$tries" -lt 150 ] || fail "Retry did not uninstall"; sleep 0.2
done
# The last page can come a while after the files are gone: a Return sent
# before its "Close" button takes the focus is lost, so it is sent again.
tries=0
while kill -0 "$uninstaller" 2>/dev/null; do
    [ $((tries % 15)) -eq 0 ] && keys_to 'Vantrel Uninstall *' Return
    tries=$((tries + 1)); [ "$tries" -lt 300 ] || fail "the uninstaller did not close"; sleep 0.2
done
wait_until_gone
[ "$(user_path)" = "REG_EXPAND_SZ $windows_apps" ] || fail "the uninstall left the PATH as $(user_path)"
echo "installed, refused to uninstall (silently with status 2, interactively until Retry) and to install again while vantrel.exe ran, renamed 31 files with the installed vantrel-cli.exe, uninstalled without a trace"
