#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Runs the dialog program with no display at all, then with one that cannot
# be opened; each time it must say why in one line, point at vantrel-cli, and
# exit non-zero without dumping core.
program=$1
check() {
    label=$1
    shift
    output=$("$@" 2>&1)
    status=$?
    lines=$(printf '%s\n' "$output" | wc -l)
    if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
        echo "$label: exit status $status"; return 1
    fi
    if [ "$lines" -ne 1 ] || ! printf '%s' "$output" | grep -q 'vantrel-cli'; then
        echo "$label: unexpected output:"; echo "$output"; return 1
    fi
    echo "$label: $output"
}
check "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" &&
check "unreachable display" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:249 "$program"
