#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Starts the dialog program on a virtual X display (Xvfb) and saves a
# picture of its window as docs/screenshot.png.
#   scripts/screenshot.sh [path/to/vantrel] [output.png]
# Needs xvfb, xdotool and imagemagick (scripts/install-deps.sh --test).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/ui/vantrel}
output=${2:-$root/docs/screenshot.png}
display=${SCREENSHOT_DISPLAY:-:91}

[ -x "$program" ] || { echo "screenshot.sh: no program at $program (build first)" >&2; exit 2; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

export DISPLAY="$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Wait for the server to accept clients.
tries=0
until xdotool getmouselocation >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

"$program" &
app=$!
tries=0
window=""
until [ -n "$window" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "screenshot.sh: no window titled Vantrel within 30 s" >&2; exit 1; }
    kill -0 "$app" 2>/dev/null || { echo "screenshot.sh: $program ended" >&2; exit 1; }
    sleep 0.1
    window=$(xdotool search --onlyvisible --name '^Vantrel$' | head -n 1)
done
sleep 1 # let the first paint settle
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot.sh: wrote $output"
