#!/bin/sh
# The dialog program in a real X server (Xvfb), driven only by keyboard and
# mouse through xdotool, the way a person would use it: click the source
# "..." button, type the path of a real file set, confirm, press "Rename", and
# find the images renamed; then Escape ends the program. Skips (77) where
# Xvfb or xdotool is missing.
set -u
program=$1
pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    echo "visible windows:"; xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null
    [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null && echo "the program has ended"
    [ -f "$work/app.log" ] && cat "$work/app.log"
    command -v import >/dev/null 2>&1 && import -window root "$PWD/real-window-failure.png" 2>/dev/null &&
        echo "screen at the failure: $PWD/real-window-failure.png"
    exit 1
}

# A file set whose path a person can type.
set_folder="$work/set"
mkdir "$set_folder"
cp -r "$pydicom/DICOMDIR" "$pydicom/77654033" "$pydicom/98892001" "$pydicom/98892003" "$set_folder/"

# Xvfb picks a free display itself and tells us which.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
waited=0
until [ -s "$work/display" ]; do
    waited=$((waited + 1)); [ "$waited" -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# Waits up to $2 seconds (default 60) for a visible window titled exactly
# $1; prints its id. Gives up at once when the program has ended.
window() {
    deadline=$(($(date +%s) + ${2:-60}))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null && return 1
        sleep 0.1
    done
    return 1
}

"$program" >"$work/app.log" 2>&1 &
app=$!
main=$(window Vantrel) || fail "the main dialog did not appear"

# The source "..." button with the mouse, at its centre from its place in
# dialog units; then the path typed into the picker's line edit and Return.
# Under load, a click or keys that reach a window before it is ready are
# lost (an empty line edit confirms the folder the picker is showing, which
# the dialog then rejects): such a try is dismissed and made again.
eval "$(xdotool getwindowgeometry --shell "$main")"
accepted=""
for attempt in 1 2 3; do
    sleep 0.5
    xdotool mousemove $((X + (266 * 2 + 13) * WIDTH / 592)) $((Y + (20 * 2 + 11) * HEIGHT / 296)) click 1
    picker=$(window 'Select a DICOM folder\.\.\.' 15) || continue
    xdotool windowfocus "$picker" 2>/dev/null
    sleep 1
    xdotool type --delay 20 "$set_folder"
    sleep 0.3
    xdotool key Return
    deadline=$(($(date +%s) + 20))
    while xdotool search --onlyvisible --name '^Select a DICOM folder' >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the picker did not close"
        sleep 0.2
    done
    # The error box is captioned with the program's name, like the dialog
    # but for case, which xdotool ignores: any such window but the dialog.
    box=""
    deadline=$(($(date +%s) + 3))
    while [ -z "$box" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        box=$(xdotool search --onlyvisible --name '^vantrel$' 2>/dev/null | grep -v "^$main\$" | head -n 1)
        sleep 0.2
    done
    if [ -n "$box" ]; then
        echo "try $attempt: the dialog rejected what reached the picker; again"
        xdotool windowfocus "$box" 2>/dev/null
        sleep 0.3
        xdotool key Return
        continue
    fi
    accepted=yes
    break
done
[ -n "$accepted" ] || fail "the source folder was not accepted"

# "Rename" with the mouse.
xdotool mousemove $((X + (85 + 25) * WIDTH / 296)) $((Y + (121 + 7) * HEIGHT / 148)) click 1

# Source and destination are the same folder: the images are renamed in place.
expected=31
tries=0
while [ "$(find "$set_folder" -maxdepth 1 -name '*.IMA' | wc -l)" -lt "$expected" ]; do
    tries=$((tries + 1)); [ "$tries" -lt 300 ] || fail "the files were not renamed"; sleep 0.2
done
for name in "DOE_ARCHIBALD.CT.CT_ HEAD_BRAIN WO CONTRAST.002.182.IMA" "DOE_PETER.MR.BRAIN-MRA.700.7.IMA"; do
    [ -f "$set_folder/$name" ] || fail "missing $name"
done
[ "$(find "$set_folder" -mindepth 2 -type f | wc -l)" -eq 0 ] || fail "images left in their folders"

# Escape closes the dialog and the program ends normally.
xdotool windowfocus "$main" 2>/dev/null
sleep 0.5
xdotool key Escape
tries=0
while kill -0 "$app" 2>/dev/null; do
    tries=$((tries + 1)); [ "$tries" -lt 100 ] || fail "Escape did not close the dialog"; sleep 0.2
done
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "renamed $expected files in place through the real window"
