#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# vantrel-cli.exe under Wine against the Linux vantrel-cli, on real file sets:
# pydicom's file set, and one made of pydicom's character-set files (German,
# French, Russian, Greek, Arabic, Japanese, Chinese and Korean names). Both
# programs must give the same names, byte for byte: in a dry run (with and
# without the date), a copy, an in-place move, a move with --delete-source,
# and a copy into folders named by a pattern with hash tokens of one key; and
# the same files must be left where they were taken.
#   cli-end-to-end.sh LINUX_CLI WINDOWS_CLI COMMAND-THAT-RUNS-A-WINDOWS-PROGRAM...
set -euo pipefail
linux=$1
windows=$2
shift 2
emulator=("$@")
export LC_ALL=C.UTF-8

pydicom=/usr/lib/python3/dist-packages/pydicom/data
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-windows-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
# Folders per patient token, study and series; 'text' for "text", as a
# Windows console user writes it.
pattern="{PatientToken}/{StudyDate}-{StudyDescription|'STUDY'}/{SeriesNumber:3}-{SeriesDescription|'SERIES'}/{InstanceNumber:4}.dcm"
key=$work/patient.key
head -c 32 /dev/urandom >"$key"
chmod 600 "$key"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A path as Windows programs under Wine see it: on drive Z:, the root.
winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}

run_windows() {
    "${emulator[@]}" "$windows" "$@"
}

# "source relative to the set<TAB>destination name" for each line of a dry
# run, whichever separator the program used.
normalise_plan() {
    local prefix=$1 source dest
    tr -d '\r' | while IFS=$'\t' read -r source dest; do
        source=${source#"$prefix"}
        source=${source#[\\/]}
        source=${source//\\//}
        printf '%s\t%s\n' "$source" "${dest##*[\\/]}"
    done
}

make_pydicom_set() {
    mkdir -p "$1"
    cp "$pydicom/test_files/dicomdirtests/DICOMDIR" "$1/"
    cp -r "$pydicom/test_files/dicomdirtests/"{77654033,98892001,98892003} "$1/"
}

# The character-set files under DICOM file names, filed in a DICOMDIR by
# DCMTK's dcmmkdir (Linux).
make_charset_set() {
    mkdir -p "$1/CHARSET"
    local i=0 file
    for file in chrGerm chrFren chrRuss chrGreek chrArab chrH31 chrX1 chrKoreanMulti; do
        i=$((i + 1))
        cp "$pydicom/charset_files/$file.dcm" "$1/CHARSET/IM0$i"
    done
    dcmmkdir -q +r +I +id "$1" +D "$1/DICOMDIR" CHARSET
}

# Every entry below a folder, relative, sorted bytewise.
listing() {
    (cd "$1" && find . -mindepth 1 | sort)
}

compare() { # what, expected, actual
    if [ "$2" != "$3" ]; then
        fail "$1 differ"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -n 20 >&2 || true
    fi
}

check_set() {
    local name=$1 make=$2 count=$3
    local set=$work/$name
    $make "$set"

    # Dry runs: the same names for the same images, with and without the date,
    # into an empty folder (one that is missing would be warned of).
    local option linuxPlan windowsPlan
    mkdir "$set/out"
    for option in "" --date; do
        linuxPlan=$("$linux" --dry-run $option "$set" "$set/out" | normalise_plan "$set")
        windowsPlan=$(run_windows --dry-run $option "$(winpath "$set")" "$(winpath "$set/out")" |
                      normalise_plan "$(winpath "$set")")
        [ "$(printf '%s\n' "$linuxPlan" | wc -l)" -eq "$count" ] || fail "$name: $count images expected in the plan"
        compare "$name: dry-run names ${option:-without date}" "$linuxPlan" "$windowsPlan"
    done

    # A copy, an in-place move, and a move with --delete-source; each run on
    # its own fresh copy of the set.
    local mode status linuxStatus windowsStatus
    for mode in copy in-place delete-source pattern; do
        local l=$work/$name-linux-$mode w=$work/$name-windows-$mode
        cp -r "$set" "$l"
        cp -r "$set" "$w"
        rm -rf "$l/out" "$w/out"
        case $mode in
        copy)
            mkdir "$l/out" "$w/out"
            linuxStatus=0; "$linux" "$l" "$l/out" 2>"$l.log" || linuxStatus=$?
            windowsStatus=0; run_windows "$(winpath "$w")" "$(winpath "$w/out")" 2>"$w.log" || windowsStatus=$?
            ;;
        in-place)
            linuxStatus=0; "$linux" "$l" 2>"$l.log" || linuxStatus=$?
            windowsStatus=0; run_windows "$(winpath "$w")" 2>"$w.log" || windowsStatus=$?
            ;;
        pattern)
            mkdir "$l/out" "$w/out"
            linuxStatus=0
            "$linux" --patient-token=hash --patient-key="$key" --name-pattern="$pattern" "$l" "$l/out" 2>"$l.log" ||
                linuxStatus=$?
            windowsStatus=0
            run_windows --patient-token=hash --patient-key="$(winpath "$key")" --name-pattern="$pattern" \
                "$(winpath "$w")" "$(winpath "$w/out")" 2>"$w.log" || windowsStatus=$?
            [ "$(find "$w/out" -type f | wc -l)" -eq "$count" ] || fail "$name pattern: $count copies expected"
            ;;
        delete-source)
            mkdir "$l.out" "$w.out"
            linuxStatus=0; "$linux" --delete-source "$l" "$l.out" 2>"$l.log" || linuxStatus=$?
            windowsStatus=0; run_windows --delete-source "$(winpath "$w")" "$(winpath "$w.out")" 2>"$w.log" ||
                windowsStatus=$?
            compare "$name $mode: names in the destination" "$(listing "$l.out")" "$(listing "$w.out")"
            ;;
        esac
        if [ "$linuxStatus" != "$windowsStatus" ] || [ "$linuxStatus" -ne 0 -a "$linuxStatus" -ne 3 ]; then
            fail "$name $mode: exit status $linuxStatus on Linux, $windowsStatus on Windows"
            cat "$l.log" "$w.log" >&2
        fi
        compare "$name $mode: names and files left" "$(listing "$l")" "$(listing "$w")"
        # The images themselves: the same bytes under the same names.
        local file
        while IFS= read -r file; do
            if [ -f "$l/$file" ] && ! cmp -s "$l/$file" "$w/$file"; then
                fail "$name $mode: $file differs"
            fi
        done < <(listing "$l")
        if [ "$mode" = copy ] && [ "$(ls "$w/out" | wc -l)" -ne "$count" ]; then
            fail "$name copy: $count copies expected"
        fi
    done
}

check_set pydicom make_pydicom_set 31
check_set charset make_charset_set 8

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "vantrel-cli.exe gave the Linux program's names on both sets: dry runs, copy, in-place move, --delete-source," \
    "pattern with hash tokens"
