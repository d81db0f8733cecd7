#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Checks the benchmark's own tools on small sets: DCMTK reads the generated
# DICOMDIR with every image in it, the images carry the attributes a name is
# built from (so every name is different), the floor moves every file and
# its scan finds every image without the DICOMDIR. Sets made from a real
# image keep its vendor's private elements, and the floor reads every image's
# head on one thread and on several. An ISO image made with genisoimage
# unpacks with bsdtar to the very set it was made from.
#   check-tools.sh GENERATOR FLOOR VANTREL-CLI
set -eu
gen=$1 floor=$2 cli=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-bench-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
count=250
fail() { echo "check-tools: $*" >&2; exit 1; }
# A dry run checks its destination folder: it must exist.
mkdir "$work/out"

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

    for threads in 1 4; do
        scanned=$("$floor" scan "$set" "$threads")
        [ "$scanned" -eq "$count" ] || fail "$layout: the floor's scan read $scanned of $count files on $threads threads"
    done

    "$floor" move "$set"
    moved=$(find "$set" -maxdepth 1 -name 'F*.IMA' | wc -l)
    [ "$moved" -eq "$count" ] || fail "$layout: the floor moved $moved of $count files"
done
template=/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm
if [ -f "$template" ]; then
    set="$work/real"
    "$gen" --template "$template" "$count" "$set"
    "$cli" --dry-run "$set" "$work/out" > "$work/plan"
    unique=$(cut -f2 "$work/plan" | sort -u | wc -l)
    [ "$unique" -eq "$count" ] || fail "template: $unique different names for $count images"
    head -n 1 "$work/plan" | grep -q "/TEST0000_JOHN\.CT\.HEAD W_O 1\.1\.001\.IMA\$" ||
        fail "template: unexpected first name: $(head -n 1 "$work/plan")"
    # GE's private block of the template, still there in a generated image.
    dcmdump -q +P 0043,1028 "$set/DICOM/ST000/SE000/IM000" | grep -q "(0043,1028)" ||
        fail "template: the vendor's private elements are lost"
    for threads in 1 4; do
        "$floor" read "$set" "$threads" || fail "template: the floor cannot read the set on $threads threads"
    done
else
    echo "check-tools: $template is missing (python3-pydicom), template sets not checked"
fi
if command -v genisoimage >/dev/null && command -v bsdtar >/dev/null; then
    set="$work/disc"
    "$gen" --max-kib 8 "$count" "$set"
    genisoimage -J -R -quiet -o "$work/disc.iso" "$set"
    mkdir "$work/unpacked"
    bsdtar -xf "$work/disc.iso" -C "$work/unpacked"
    diff -r "$set" "$work/unpacked" >/dev/null || fail "iso: bsdtar does not unpack the set genisoimage was given"
else
    echo "check-tools: genisoimage or bsdtar is missing (genisoimage, libarchive-tools), the ISO image not checked"
fi
echo "check-tools: generator, DICOMDIR, floor and ISO tools are fine"
