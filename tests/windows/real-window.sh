#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# vantrel.exe under Wine in a real X server (Xvfb), driven only by keyboard
# through xdotool, the way a person would use it: the source "..." button,
# the Windows folder picker walked down to a real file set, "Rename", and the
# images renamed with the names the Linux build gives; then the About box
# through the real system menu (Alt+Space), and Escape ends the program.
# Skips (77) where Xvfb or xdotool is missing. Every wait has its deadline,
# and a failure shows what the screen showed (tests/xvfb-session.sh).
#   real-window.sh WINE PREFIX vantrel.exe NAMES [SCREENSHOT]
# NAMES: the header with the expected names (tests/fixtures/PydicomFileSet.h).
# SCREENSHOT: where to keep a picture of the dialog after the run.
set -u
wine=$1
prefix=$2
program=$3
names_header=$4
screenshot=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

# A short path under /tmp: the picker is walked down to it by name.
work=$(mktemp -d /tmp/vantrel-wine-XXXXXX)
. "$here/../xvfb-session.sh"
cleanup() {
    # Only this prefix's processes: the program and what Wine started for it
    # (its desktop, services).
    WINEPREFIX=$prefix timeout 20 wineserver -k 2>/dev/null
    x_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { x_fail "$@"; }

timeout 120 sh "$here/wine-prefix.sh" "$wine" "$prefix" || fail "could not set up the Wine prefix $prefix in 120 s"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

set_folder="$work/set"
mkdir "$set_folder"
cp -r "$pydicom/DICOMDIR" "$pydicom/77654033" "$pydicom/98892001" "$pydicom/98892003" "$set_folder/"

# The whole test ends, with its report, well within CTest's 300 s.
x_start 270

# Waits up to $2 seconds (default 60) for $3 (default 1) windows titled
# exactly $1; prints the first one's id.
window() {
    deadline=$(($(date +%s) + $(x_seconds "${2:-60}")))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        ids=$(xdo search --onlyvisible --name "^$1\$" 2>/dev/null)
        if [ -n "$ids" ] && [ "$(echo "$ids" | wc -l)" -ge "${3:-1}" ]; then
            echo "$ids" | head -n 1
            return 0
        fi
        [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null && return 1
        sleep 0.2
    done
    return 1
}
gone() {
    deadline=$(($(date +%s) + $(x_seconds "${2:-20}")))
    while xdo search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
keys() {
    for key in "$@"; do
        xdo key "$key"
        sleep 0.4
    done
}

app_log="$work/app.log"
"$wine" "$program" >"$app_log" 2>&1 &
app=$!
window Vantrel >/dev/null || fail "the main dialog did not appear (a visible window titled \"Vantrel\", 60 s)"
sleep 2

# The focus starts on "Exit"; the source "..." button is the third tab stop
# after it. The picker shows the shell's namespace as a tree: "/" under the
# desktop, then each folder by typing its name; Return confirms. A key that
# reaches the picker before it is ready is lost, and the dialog then rejects
# the folder the picker showed: such a try is dismissed and made again.
# After a try the focus is back on that button.
keys Tab Tab Tab
accepted=""
for attempt in 1 2 3; do
    keys space
    window 'Browse for Folder' 20 >/dev/null || fail "the source button did not open the folder picker (20 s)"
    sleep 1.5
    keys Down Right
    sleep 1
    for name in tmp "$(basename "$work")" set; do
        xdo type --delay 40 "$name"
        sleep 0.6
        keys Right
        sleep 0.6
    done
    keys Return
    gone 'Browse for Folder' || fail "the picker did not close (20 s after Return)"
    if window Vantrel 3 2 >/dev/null; then
        echo "try $attempt: the dialog rejected the folder the picker returned; again"
        keys Return
        continue
    fi
    accepted=yes
    break
done
[ -n "$accepted" ] || fail "the source folder was not accepted in 3 tries"

# From the source "..." button, "Rename" is two tab stops on.
keys Tab Tab space
expected=$(python3 - "$names_header" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for file_id, name, dated in re.findall(r'\{"([^"]*)",\s*"([^"]*\.IMA)",\s*"([^"]*)"\}', text):
    print(name)
PY
)
count=$(echo "$expected" | wc -l)
[ "$count" -eq 31 ] || fail "read $count names from $names_header"
renamed() { [ "$(find "$set_folder" -maxdepth 1 -name '*.IMA' | wc -l)" -ge "$count" ]; }
x_wait 60 "the $count images renamed in place" renamed
sleep 1
actual=$(cd "$set_folder" && find . -maxdepth 1 -name '*.IMA' | sed 's#^\./##' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "names differ from the Linux build's:
$(echo "$expected" | LC_ALL=C sort | diff - "$(printf '%s\n' "$actual" >"$work/actual"; echo "$work/actual")")"
[ "$(find "$set_folder" -mindepth 2 -type f | wc -l)" -eq 0 ] || fail "images left in their folders"

if [ -n "$screenshot" ]; then
    for tool in xwininfo import; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is needed for the screenshot"
    done
    main=$(window Vantrel 5) || fail "the main dialog is gone"
    # xwininfo, since xdotool misplaces windows inside Wine's desktop.
    geometry=$(timeout 10 xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
    timeout 30 import -window root -crop "$geometry" +repage "$screenshot" || fail "no screenshot"
    echo "screenshot: $screenshot"
fi

# The About entry ends the real system menu: Alt+Space opens it, Up wraps
# round to its last entry.
keys alt+space Up Return
window 'About Vantrel' 20 >/dev/null || fail "the About box did not open from the system menu (20 s)"
keys Return
gone 'About Vantrel' || fail "the About box did not close (20 s)"

keys Escape
ended=$(($(date +%s) + 30))
while kill -0 "$app" 2>/dev/null; do
    [ "$(date +%s)" -lt "$ended" ] || fail "Escape did not close the dialog (waited 30 s for the program to end)"
    sleep 0.2
done
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "renamed $count files in place through the real window; About box through the system menu"
