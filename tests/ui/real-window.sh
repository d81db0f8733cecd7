#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The dialog program in a real X server (Xvfb), driven only by keyboard and
# mouse through xdotool, the way a person would use it:
#  1. click the source "..." button, type the path of a real file set (A)
#     into the picker and confirm;
#  2. type a folder without a DICOMDIR over it, press "Rename": the message
#     box, captioned with the program's name, and nothing changes;
#  3. type another, larger file set (B) over it, tick "Delete source", press
#     "Rename", and while the run works click "Rename" and "Exit" again: B's
#     images are moved into A's folder under names from B's own headers, B's
#     DICOMDIR is deleted, A's is untouched, and the clicks made during the
#     run are dropped (no second run, the program goes on);
#  4. type A again, untick "Delete source", press "Rename": A's images are
#     renamed in place;
#  5. one renamed image deleted, "Rename" once more: A's DICOMDIR names an
#     image that is gone and found nowhere, so the error box comes up; its
#     details unfolded with Tab and Space, Return closes it; then Escape
#     ends the program.
# Skips (77) where Xvfb or xdotool is missing. Every wait has its deadline,
# and a failure shows what the screen showed (tests/xvfb-session.sh).
#   real-window.sh path/to/vantrel path/to/make-fileset
set -u
program=$1
make_fileset=$2
here=$(cd "$(dirname "$0")" && pwd)
pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
typed_count=3000 # images of B: a run of a few seconds

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

work=$(mktemp -d)
. "$here/../xvfb-session.sh"
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    x_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { x_fail "$@"; }
count() { # files directly in folder $1 whose names match $2
    find "$1" -maxdepth 1 -type f -name "$2" | wc -l
}
no_files() { # no file left anywhere under folder $1
    [ "$(find "$1" -type f | wc -l)" -eq 0 ]
}
at_least() { # at least $3 files directly in folder $1 whose names match $2
    [ "$(count "$1" "$2")" -ge "$3" ]
}

# File sets whose paths a person can type.
set_folder="$work/set"
mkdir "$set_folder"
cp -r "$pydicom/DICOMDIR" "$pydicom/77654033" "$pydicom/98892001" "$pydicom/98892003" "$set_folder/"
no_dicomdir="$work/images"
mkdir "$no_dicomdir"
cp -r "$pydicom/98892001" "$no_dicomdir/"
typed="$work/typed"
timeout 120 "$make_fileset" "$typed" mixed "$typed_count" >/dev/null || fail "could not make the typed file set"

# The whole test ends, with its report, well within CTest's 300 s.
x_start 240
# Qt's own folder dialog, whose line edit takes the typed path.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME

# Waits up to $2 seconds (default 60) for a visible window whose title is
# all of the pattern $1, letter case included (xdotool's search ignores it:
# a message box captioned "vantrel" is not the dialog); prints its id. Gives
# up at once when the program has ended.
window() {
    deadline=$(($(date +%s) + $(x_seconds "${2:-60}")))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        for id in $(xdo search --onlyvisible --name "^$1\$" 2>/dev/null); do
            xdo getwindowname "$id" 2>/dev/null | grep -qx -- "$1" && { echo "$id"; return 0; }
        done
        [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null && return 1
        sleep 0.1
    done
    return 1
}
# Prints the first visible window other than the main dialog that has a
# title, waiting up to $1 seconds; a message box is captioned like the dialog.
other_window() {
    deadline=$(($(date +%s) + $(x_seconds "$1")))
    while :; do
        for id in $(xdo search --onlyvisible --name . 2>/dev/null); do
            [ "$id" = "$main" ] || { echo "$id"; return 0; }
        done
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
no_picker() { ! xdo search --onlyvisible --name '^Select a DICOM folder' >/dev/null 2>&1; }
# Clicks the main dialog at a point given in dialog units (296 x 148).
click() {
    xdo mousemove $((X + $1 * WIDTH / 296)) $((Y + $2 * HEIGHT / 148)) click 1
}
# Replaces the text of the source folder field by $1, typed.
type_source() {
    click 169 26
    xdo key ctrl+a
    xdo type --delay 5 "$1"
    sleep 0.3
}

app_log="$work/app.log"
"$program" >"$app_log" 2>&1 &
app=$!
main=$(window Vantrel) || fail "the main dialog did not appear (a visible window titled \"Vantrel\", 60 s)"
eval "$(xdo getwindowgeometry --shell "$main")"

# 1. The source "..." button with the mouse; then the path typed into the
# picker's line edit and Return. Under load, a click or keys that reach a
# window before it is ready are lost (an empty line edit confirms the folder
# the picker is showing, which the dialog then rejects): such a try is
# dismissed and made again.
accepted=""
for attempt in 1 2 3; do
    sleep 0.5
    click 272 26
    picker=$(window 'Select a DICOM folder\.\.\.' 15) || {
        echo "try $attempt: no picker within 15 s of the click on the source \"...\" button; again"
        continue
    }
    xdo windowfocus "$picker" 2>/dev/null
    sleep 1
    xdo type --delay 20 "$set_folder"
    sleep 0.3
    xdo key Return
    x_wait 20 "the picker to close after Return" no_picker
    if box=$(other_window 3); then
        echo "try $attempt: the dialog rejected what reached the picker; again"
        xdo windowfocus "$box" 2>/dev/null
        sleep 0.3
        xdo key Return
        continue
    fi
    accepted=yes
    break
done
[ -n "$accepted" ] || fail "the source folder was not accepted in 3 tries"

# 2. A folder without a DICOMDIR typed over the picked one: "Rename" shows
# the message box, captioned with the program's name, and runs nothing.
type_source "$no_dicomdir"
click 110 128
box=$(other_window 10) || fail "no message box (10 s) for a source folder without a DICOMDIR"
caption=$(xdo getwindowname "$box")
[ "$caption" = "Vantrel" ] || fail "the message box is captioned \"$caption\", not \"Vantrel\""
xdo windowfocus "$box" 2>/dev/null
sleep 0.3
xdo key Return
sleep 0.5
other_window 0 >/dev/null && fail "the message box did not close"
[ "$(find "$work" -name '*.IMA' | wc -l)" -eq 0 ] || fail "files were renamed after the message box"

# 3. B typed over A, "Delete source" ticked, "Rename"; once the run has
# started, "Rename" and "Exit" are clicked again while it works.
type_source "$typed"
click 22 88
click 110 128
sleep 0.3
click 110 128
click 186 128
during=$(count "$set_folder" 'DOE_JOHN.*.IMA')
[ "$during" -lt "$typed_count" ] || fail "the run ended before the clicks: make the typed set larger"
x_wait 120 "B's $typed_count images in A's folder" at_least "$set_folder" 'DOE_JOHN.*.IMA' "$typed_count"
# The source is removed after the last image has arrived: wait for that step.
x_wait 60 "B's DICOMDIR and folders to be removed after its images moved" no_files "$typed"
[ -f "$set_folder/DICOMDIR" ] || fail "A's DICOMDIR is gone"
[ "$(find "$set_folder" -mindepth 2 -type f | wc -l)" -eq 31 ] || fail "A's images were touched"
# The clicks made during the run are gone: no second run (its message box)
# and no end of the program.
sleep 2
kill -0 "$app" 2>/dev/null || fail "a click on Exit made during the run ended the program"
box=$(other_window 0) && fail "a click made during the run started another: \"$(xdo getwindowname "$box")\""
echo "B's $typed_count images moved into A's folder; clicks during the run ($during files in) dropped"

# 4. A typed again (the destination field still shows it), "Delete source"
# unticked: the images are renamed in place.
type_source "$set_folder"
click 22 88
click 110 128
x_wait 60 "A's 31 images renamed in place" at_least "$set_folder" 'DOE_[AP]*.IMA' 31
for name in "DOE_ARCHIBALD.CT.CT_ HEAD_BRAIN WO CONTRAST.002.182.IMA" "DOE_PETER.MR.BRAIN-MRA.700.7.IMA"; do
    [ -f "$set_folder/$name" ] || fail "missing $name"
done
[ "$(find "$set_folder" -mindepth 2 -type f | wc -l)" -eq 0 ] || fail "images left in their folders"

# 5. The error box of a run that cannot start has "Show Details..." besides
# OK. Once the details are unfolded from the keyboard (Tab to the button,
# Space), Return closes the box: OK is its one answer, whatever has the
# focus. (The images renamed in place are found again by their identity: one
# must be lost for the run to refuse.)
rm -f "$set_folder/DOE_PETER.MR.BRAIN-MRA.700.7.IMA"
click 110 128
box=$(other_window 20) || fail "no error box for images that are gone"
xdotool windowfocus "$box" 2>/dev/null
sleep 0.5
xdotool key Tab
sleep 0.3
xdotool key space
sleep 0.5
xdotool key Return
sleep 1
box=$(other_window 0) && fail "Return did not close the error box \"$(xdotool getwindowname "$box")\""
echo "Return closed the error box with its details unfolded"

# Escape closes the dialog and the program ends normally.
xdo windowfocus "$main" 2>/dev/null
sleep 0.5
xdo key Escape
ended=$(($(date +%s) + 20))
while kill -0 "$app" 2>/dev/null; do
    [ "$(date +%s)" -lt "$ended" ] || fail "Escape did not close the dialog (waited 20 s for the program to end)"
    sleep 0.2
done
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "renamed 31 files in place through the real window"
