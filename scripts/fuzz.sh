#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Bounded fuzzing of the libFuzzer harnesses (tests/fuzz/): DICOMDIR bytes
# through the walk, image bytes through attribute reading and naming, and
# archive bytes (ISO 9660, zip) through the archive reader.
#
#   scripts/fuzz.sh [SECONDS_PER_HARNESS]      (default 180)
#
# Builds in build-fuzz with clang-14, AddressSanitizer and UBSan, seeds the
# corpora from real files (fixture file sets written through DCMTK, pydicom's
# test files, the archive tests' zip files and a small disc image), runs
# each harness for the given time and prints its figures.
# Crashing inputs land in build-fuzz/findings/<harness>/.
#
# The toolkit (DCMTK) comes from Debian and is not instrumented: coverage
# guides the fuzzer through our code only. The seeds are therefore kept in
# the corpus (-keep_seed) so that mutations keep starting from real files.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-180}"
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build "$build" -j 2 --target FuzzDicomDir FuzzImage FuzzArchive make-fileset

# Seeds: real DICOMDIRs and images.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/dicomdir" "$seeds/image" "$seeds/archive" "$build/corpus/dicomdir" "$build/corpus/image" \
    "$build/corpus/archive"
"$build/tests/reliability/make-fileset" "$seeds/set-mixed" mixed 8 64
"$build/tests/reliability/make-fileset" "$seeds/set-deep" deep 6
"$build/tests/reliability/make-fileset" "$seeds/set-ids" ids 'A\IM1' 'A\IM2' 'B\C\IM3' 'IM4'
for set in "$seeds"/set-*; do
    cp "$set/DICOMDIR" "$seeds/dicomdir/$(basename "$set")"
done
cp "$seeds/set-mixed/IMG0000" "$seeds/set-mixed/DICOM/S1/IM0001" "$seeds/image/"
pydicom=/usr/lib/python3/dist-packages/pydicom/data
if [ -d "$pydicom" ]; then
    for f in "$pydicom"/test_files/dicomdirtests/DICOMDIR*; do cp "$f" "$seeds/dicomdir/pydicom-$(basename "$f")"; done
    find "$pydicom/test_files/dicomdirtests" -type f ! -name 'DICOMDIR*' ! -name '*.txt' | head -n 20 |
        while read -r f; do cp "$f" "$seeds/image/pydicom-$(echo "$f" | tr / _)"; done
    for f in "$pydicom"/charset_files/*.dcm; do cp "$f" "$seeds/image/charset-$(basename "$f")"; done
    for f in "$pydicom"/test_files/*.dcm; do
        [ "$(stat -c %s "$f")" -le 200000 ] && cp "$f" "$seeds/image/pydicom-$(basename "$f")"
    done
fi

# Archives: the test fixtures' zip files, and a disc image with Rock Ridge
# and Joliet names small enough to mutate (no padding).
python3 tests/engine/make-archives.py "$seeds/archives-made"
cp "$seeds"/archives-made/*.zip "$seeds/archive/"
mkdir -p "$seeds/disc/DICOM/ST000"
printf 'DICM' >"$seeds/disc/DICOMDIR"
printf 'image' >"$seeds/disc/DICOM/ST000/IM000"
ln -s DICOM "$seeds/disc/link"
genisoimage -quiet -no-pad -J -R -o "$seeds/archive/disc.iso" "$seeds/disc"

# Leak detection is off: DCMTK leaks the record it was reading when it throws
# on a damaged Directory Record Type (see docs/RELIABILITY.md). Our own code
# runs with leak checks in the sanitizer test suite.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
status=0
for harness in FuzzDicomDir FuzzImage FuzzArchive; do
    case $harness in FuzzDicomDir) kind=dicomdir ;; FuzzArchive) kind=archive ;; *) kind=image ;; esac
    # A disc image's directory starts 32 KiB in.
    max_len=65536
    [ "$kind" = archive ] && max_len=131072
    findings="$build/findings/$harness"
    mkdir -p "$findings"
    log="$build/$harness.log"
    echo "== $harness: $seconds s"
    if ! "$build/tests/fuzz/$harness" "$build/corpus/$kind" "$seeds/$kind" \
            -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=4096 -timeout=30 \
            -keep_seed=1 -cross_over_uniform_dist=1 -use_value_profile=1 \
            -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1; then
        status=1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov: .* ft:" "$log" | tail -n 3
    echo "findings: $(find "$findings" -type f | wc -l) (in $findings)"
done
exit $status
