#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# vantrel-cli.exe on a console prints paths in any script as they are: under
# Wine, a pseudo-terminal (script(1)) stands for the console, and the
# program writes through WriteConsoleW. Bytes written in the console's code
# page instead would come out garbled.
#   console-output.sh WINDOWS_CLI COMMAND-THAT-RUNS-A-WINDOWS-PROGRAM...
set -euo pipefail
windows=$1
shift
export LC_ALL=C.UTF-8 LANG=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-console.XXXXXX")
trap 'rm -rf "$work"' EXIT
set=$work/Müller-Иванов-山田
mkdir -p "$set"
cp -r /usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/{DICOMDIR,77654033,98892001,98892003} "$set/"

command=$(printf '%q ' "$@" "$windows" --dry-run "Z:${set//\//\\}")
output=$(script -qec "$command" /dev/null </dev/null | tr -d '\r') || { echo "FAIL: the dry run failed" >&2; exit 1; }
if ! grep -qF "Müller-Иванов-山田\\77654033\\CR1\\6154" <<<"$output"; then
    echo "FAIL: the path did not come out as written; the console showed:" >&2
    printf '%s\n' "$output" | head -n 5 >&2
    exit 1
fi
echo "paths in Latin, Cyrillic and Japanese letters show on the console as written"
