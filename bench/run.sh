#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The benchmark: builds vantrel-cli and the bench tools (Release), generates
# the file sets under a temporary folder, runs every tool on them and writes
# docs/BENCHMARKS.md and docs/benchmarks.png.
#   bench/run.sh             1k, 10k and 100k images, nested and flat, 5,000 real-header images,
#                            a scan of 20,000 and an ISO image of 3,000
#   bench/run.sh --quick     small sizes, for trying things
# As root every tool is also timed with a cold page cache (dropped before each
# timed run); otherwise, or with --no-cold, only warm.
# Other options are passed on to bench/bench.py (--help lists them).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
jobs=${JOBS:-2}
(cd "$root" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" -j "$jobs" --target vantrel-cli vantrel-bench-gen vantrel-bench-floor vantrel-bench-memory vantrel-bench-toolkit
exec /usr/bin/python3 "$root/bench/bench.py" --build "$build" --docs "$root/docs" "$@"
