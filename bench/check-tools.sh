#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Checks the benchmark's own tools on small sets: DCMTK reads the generated
# DICOMDIR with every image in it, the images carry the attributes a name is
# built from (so every name is different), and the floor moves every file.
#   check-tools.sh GENERATOR FLOOR VANTREL-CLI
set -eu
gen=$1 floor=$2 cli=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-bench-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
count=250
fail() { echo "check-tools: $*" >&2; exit 1; }

for layout in nested flat; do
    set="$work/$layout"
    "$gen" --layout "$layout" --max-kib 8 "$count" "$set"
    "$cli" --dry-run "$set" "$work/out" > "$work/plan"
    planned=$(wc -l < "$work/plan")
    [ "$planned" -eq "$count" ] || fail "$layout: $planned images in the DICOMDIR, $count expected"
    unique=$(cut -f2 "$work/plan" | sort -u | wc -l)
    [ "$unique" -eq "$count" ] || fail "$layout: only $unique different names for $count images"
    head -n 1 "$work/plan" | grep -q "/TEST0000_JOHN\.MR\.HEAD W_O 1\.1\.001\.IMA\$" ||
        fail "$layout: unexpected first name: $(head -n 1 "$work/plan")"

    "$floor" move "$set"
    moved=$(find "$set" -maxdepth 1 -name 'F*.IMA' | wc -l)
    [ "$moved" -eq "$count" ] || fail "$layout: the floor moved $moved of $count files"
done
echo "check-tools: generator, DICOMDIR and floor are fine"
