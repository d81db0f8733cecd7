#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# What the Windows programs do the Windows way, under Wine:
# - `vantrel-cli.exe /?` shows the help, as Windows' own commands do;
# - the source folder given as the destination in other letters
#   (C:\Work\CaseX for c:\work\casex) is the source folder: the images are
#   renamed in place, not copied beside themselves;
# - `vantrel.exe --help`, `--version` and `/?` print and end, without a window;
#   its help names /? and none of the options a Linux build passes on to Qt;
# - `vantrel.exe` refuses an argument it does not know, on stderr (here it
#   has one) with exit status 2, rather than open the dialog as if it had
#   not been given.
#   windows-conventions.sh WINDOWS_CLI WINDOWS_DIALOG COMMAND-THAT-RUNS-A-WINDOWS-PROGRAM...
set -uo pipefail
cli=$1
dialog=$2
shift 2
emulator=("$@")
export LC_ALL=C.UTF-8

pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-windows-conventions.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}
run() {
    "${emulator[@]}" "$@" | tr -d '\r'
}

# The help switch of Windows' commands.
help=$(run "$cli" '/?')
status=$?
[ "$status" -eq 0 ] || fail "vantrel-cli.exe /? exits $status"
case $help in
"Usage: vantrel-cli "*) ;;
*) fail "vantrel-cli.exe /? does not show the help: $(printf '%s\n' "$help" | head -n 1)" ;;
esac

# The source folder in other letters as the destination.
set=$work/casex
mkdir "$set"
cp -r "$pydicom/DICOMDIR" "$pydicom/77654033" "$pydicom/98892001" "$pydicom/98892003" "$set/"
source=$(winpath "$set")
other=$(winpath "$work/CaseX")
run "$cli" "$source" "$other" >"$work/run.log" 2>&1 || fail "the run into $other exits $?: $(cat "$work/run.log")"
renamed=$(find "$set" -maxdepth 1 -name '*.IMA' | wc -l)
left=$(find "$set" -mindepth 2 -type f | wc -l)
[ "$renamed" -eq 31 ] || fail "$renamed of 31 images renamed in $set"
[ "$left" -eq 0 ] || fail "$left images left beside their renamed selves: copied, not moved"

# The dialog program's options.
for option in --help '/?' --version; do
    out=$(timeout 60 env -u DISPLAY "${emulator[@]}" "$dialog" "$option" | tr -d '\r')
    status=$?
    case $option in
    --version) expected="vantrel " ;;
    *) expected="Usage: vantrel [--help] [--version]" ;;
    esac
    [ "$status" -eq 0 ] || fail "vantrel.exe $option exits $status"
    [ "${out#"$expected"}" != "$out" ] || fail "vantrel.exe $option prints: $(printf '%s\n' "$out" | head -n 1)"
done

help=$(timeout 60 env -u DISPLAY "${emulator[@]}" "$dialog" --help | tr -d '\r')
grep -q '^  /?  *the same as --help$' <<<"$help" || fail "vantrel.exe --help does not name /?: $help"
for other in -platform -style Qt Linux; do
    if grep -qF -- "$other" <<<"$help"; then fail "vantrel.exe --help names $other: $help"; fi
done

# Arguments it does not know.
refused() { # expected first line of stderr, arguments...
    expected=$1
    shift
    timeout 60 env -u DISPLAY "${emulator[@]}" "$dialog" "$@" >"$work/refused.out" 2>"$work/refused.err"
    status=$?
    tr -d '\r' <"$work/refused.err" | grep -v '^wine' >"$work/refused.said"
    [ "$status" -eq 2 ] || fail "vantrel.exe $* exits $status, not 2"
    [ "$(head -n 1 "$work/refused.said")" = "$expected" ] ||
        fail "vantrel.exe $* says on stderr: $(cat "$work/refused.said")"
    [ "$(sed -n 2p "$work/refused.said")" = "Usage: vantrel [--help] [--version]" ] ||
        fail "vantrel.exe $* gives no usage line: $(cat "$work/refused.said")"
    [ ! -s "$work/refused.out" ] || fail "vantrel.exe $* prints on stdout: $(cat "$work/refused.out")"
}
refused "vantrel: unknown option '--bogus'" --bogus
refused "vantrel: unknown option '-platform'" -platform windows
refused "vantrel: unexpected argument 'C:\\Scans'" 'C:\Scans'

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "/? shows the help; the source folder in other letters is renamed in place; vantrel.exe answers --help and --version and refuses what it does not know"
