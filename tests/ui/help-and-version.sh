#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The dialog program's --help and --version print and end the program: no
# window opens, and none is needed (no display at all, or Qt's offscreen
# platform, where an opened dialog would wait for ever).
#   help-and-version.sh path/to/vantrel VERSION
program=$1
version=$2
status=0
check() { # label, expected start of stdout, arguments...
    label=$1
    expected=$2
    shift 2
    for display in none offscreen; do
        if [ "$display" = none ]; then
            out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" 2>"$err")
        else
            out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 20 "$program" "$@" 2>"$err")
        fi
        code=$?
        if [ "$code" -ne 0 ]; then
            echo "FAILED $label ($display): exit status $code"; cat "$err"; status=1
        elif [ "${out#"$expected"}" = "$out" ]; then
            echo "FAILED $label ($display): stdout does not begin with \"$expected\":"; echo "$out"; status=1
        elif [ -s "$err" ]; then
            echo "FAILED $label ($display): unexpected stderr:"; cat "$err"; status=1
        else
            echo "$label ($display): $(printf '%s\n' "$out" | head -n 1)"
        fi
    done
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
check "--help" "Usage: vantrel [--help] [--version]" --help
check "-h" "Usage: vantrel " -h
check "--version" "vantrel $version" --version
check "-V after a toolkit option" "vantrel $version" -style fusion -V
exit $status
