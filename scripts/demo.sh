#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Renames a copy of a real DICOM file set (pydicom's test file set, from
# Debian's python3-pydicom) with vantrel-cli and shows the names before and after.
set -eu
cli="${1:-build/cli/vantrel-cli}"
sample=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
[ -f "$sample/DICOMDIR" ] || { echo "demo: $sample not found (install python3-pydicom)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-demo.XXXXXX")
mkdir "$work/source" "$work/renamed"
# Only the file set itself: the DICOMDIR and the folders it references.
cp -r "$sample/DICOMDIR" "$sample/77654033" "$sample/98892001" "$sample/98892003" "$work/source/"

echo "== Before: $work/source"
(cd "$work/source" && find . -type f | sort)
echo
echo "== vantrel-cli --date $work/source $work/renamed"
"$cli" --date "$work/source" "$work/renamed"
echo
echo "== After: $work/renamed"
ls -1 "$work/renamed"
echo
echo "The copies stay in $work; remove it with: rm -rf $work"
