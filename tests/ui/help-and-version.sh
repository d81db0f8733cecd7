#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The dialog program's --help and --version print and end the program: no
# window opens, and none is needed (no display at all, or Qt's offscreen
# platform, where an opened dialog would wait for ever). An argument it does
# not know ends it the same way, with a usage error (status 2) on stderr,
# instead of being ignored.
#   help-and-version.sh path/to/vantrel VERSION
program=$1
version=$2
status=0
# Runs the program without a display ($display none) or on the offscreen
# platform, with stdout in $out, stderr in $err and the exit status in $code.
run() {
    if [ "$display" = none ]; then
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" 2>"$err")
    else
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 20 "$program" "$@" 2>"$err")
    fi
    code=$?
}
check() { # label, expected start of stdout, arguments...
    label=$1
    expected=$2
    shift 2
    for display in none offscreen; do
        run "$@"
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
refused() { # label, expected first line of stderr, arguments...
    label=$1
    expected=$2
    shift 2
    for display in none offscreen; do
        run "$@"
        if [ "$code" -ne 2 ]; then
            echo "FAILED $label ($display): exit status $code, not 2"; cat "$err"; status=1
        elif [ "$(head -n 1 "$err")" != "$expected" ]; then
            echo "FAILED $label ($display): stderr does not begin with \"$expected\":"; cat "$err"; status=1
        elif [ "$(sed -n 2p "$err")" != "Usage: vantrel [--help] [--version]" ]; then
            echo "FAILED $label ($display): no usage line after the error:"; cat "$err"; status=1
        elif [ -n "$out" ]; then
            echo "FAILED $label ($display): unexpected stdout:"; echo "$out"; status=1
        else
            echo "$label ($display): $(head -n 1 "$err")"
        fi
    done
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
check "--help" "Usage: vantrel [--help] [--version]" --help
check "-h" "Usage: vantrel " -h
check "--version" "vantrel $version" --version
check "-V after a toolkit option" "vantrel $version" -style fusion -V
refused "an unknown option" "vantrel: unknown option '--bogus'" --bogus
refused "a folder" "vantrel: unexpected argument 'FOLDER'" FOLDER
refused "a folder after a toolkit option" "vantrel: unexpected argument 'FOLDER'" -platform offscreen FOLDER
exit $status
