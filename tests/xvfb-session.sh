# SPDX-License-Identifier: BSD-3-Clause
# shellcheck shell=sh
# Sourced by the tests that drive real windows on a virtual X server (Xvfb).
# No wait may hang such a test: each has its own deadline, every call to the
# server is given up after a few seconds, and the whole test has a budget
# that ends it, with its report, before CTest's timeout would. A failure
# says what the test waited for and shows what the screen showed: the
# windows with their titles, state and place, the focus, a picture of the
# screen, and the program's and the server's output.
# The sourcing script sets $work (its temporary folder) and, once started,
# $app (the program's process id) and $app_log (its output).
#   x_start SECONDS          starts Xvfb on a free display, waits until it takes
#                            clients, exports DISPLAY; SECONDS: the test's budget,
#                            counted from when this file was sourced
#   xdo ARGUMENTS...         xdotool, given up after 10 s
#   x_seconds SECONDS        SECONDS, or what is left of the budget if that is less
#   x_wait SECONDS WHAT COMMAND...
#                            runs COMMAND until it succeeds; fails, saying WHAT,
#                            after SECONDS or when the program has ended
#   x_fail MESSAGE           reports, shows the screen, exits 1
#   x_stop                   ends Xvfb
xvfb=""
x_began=$(date +%s)
x_budget_end=""
app=""
app_log=""

xdo() {
    timeout 10 xdotool "$@"
}

x_seconds() {
    if [ -n "$x_budget_end" ] && [ $((x_budget_end - $(date +%s))) -lt "$1" ]; then
        echo $((x_budget_end - $(date +%s)))
    else
        echo "$1"
    fi
}

x_wait() {
    x_wait_seconds=$1
    x_wait_what=$2
    shift 2
    x_wait_end=$(($(date +%s) + $(x_seconds "$x_wait_seconds")))
    until "$@"; do
        if [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null; then
            x_fail "the program ended while the test waited for $x_wait_what"
        fi
        if [ "$(date +%s)" -ge "$x_wait_end" ]; then
            if [ -n "$x_budget_end" ] && [ "$(date +%s)" -ge "$x_budget_end" ]; then
                x_fail "the test's time ran out while it waited for $x_wait_what"
            fi
            x_fail "waited $x_wait_seconds s for $x_wait_what"
        fi
        sleep 0.2
    done
}

x_display_ready() {
    if [ ! -s "$work/display" ]; then
        kill -0 "$xvfb" 2>/dev/null || x_fail "Xvfb ended before it took clients"
        return 1
    fi
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    xdo getmouselocation >/dev/null 2>&1
}

x_start() {
    x_budget_end=$((x_began + $1))
    # Xvfb picks a free display itself and tells us which once it listens.
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    x_wait 30 "Xvfb to take clients" x_display_ready
}

x_stop() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    xvfb=""
}

# What the screen shows: every window with a title, its state, place and
# size, the window with the keyboard focus, and a picture of the screen
# ($PWD/<test>-failure.png, which CTest's working folder keeps).
x_show_screen() {
    if [ -z "${DISPLAY:-}" ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "no screen: Xvfb is not running"
        return
    fi
    echo "windows with a title on $DISPLAY (id, state, width x height + x + y, title):"
    for id in $(xdo search --name . 2>/dev/null); do
        if ! command -v xwininfo >/dev/null 2>&1; then
            echo "  $id \"$(xdo getwindowname "$id" 2>/dev/null)\" (x11-utils' xwininfo would show where)"
            continue
        fi
        timeout 5 xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
            /Width:/ {w = $NF} /Height:/ {h = $NF} /Map State:/ {state = $NF}
            /xwininfo: Window id:/ {sub(/^[^"]*/, ""); title = $0}
            END {printf "  %s %s %sx%s+%s+%s %s\n", id, state, w, h, x, y, title}'
    done
    focus=$(xdo getwindowfocus 2>/dev/null)
    echo "keyboard focus: ${focus:-none} $(xdo getwindowname "$focus" 2>/dev/null)"
    picture="$PWD/$(basename "$0" .sh)-failure.png"
    if timeout 20 import -window root "$picture" 2>/dev/null; then
        echo "picture of the screen: $picture"
    else
        echo "no picture of the screen (ImageMagick's import failed or is missing)"
    fi
}

x_fail() {
    echo "FAILED: $*"
    x_show_screen
    if [ -n "$app" ]; then
        if kill -0 "$app" 2>/dev/null; then
            echo "the program is running"
        else
            wait "$app" 2>/dev/null
            x_status=$?
            echo "the program has ended (status $x_status)"
        fi
    fi
    if [ -n "$app_log" ] && [ -s "$app_log" ]; then
        echo "the program's output:"
        sed 's/^/  /' "$app_log"
    fi
    if [ -s "$work/xvfb.log" ]; then
        echo "Xvfb's output (its end):"
        tail -n 15 "$work/xvfb.log" | sed 's/^/  /'
    fi
    exit 1
}
