#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# The front ends reach the engine through its door only: every engine header
# that ui/, cli/ or bench/ includes is one of engine/include/engine. Their
# libraries export only their include folders, so the compiler refuses most
# slips; this check also covers files not built in every configuration, and
# says why in words. The two benchmark instruments that measure the
# engine's inside are the exception: they link the engine's internals.
#   door-includes.sh SOURCE_DIR
cd "$1" || exit 2
status=0
for file in $(find ui cli bench -name '*.cpp' -o -name '*.h' | sort); do
    case "$file" in
    bench/MemoryPerRecord.cpp | bench/ToolkitCost.cpp) continue ;;
    esac
    for header in $(sed -n 's/^#include "\(engine\/[^"]*\)".*/\1/p' "$file"); do
        if [ ! -f "engine/include/$header" ]; then
            echo "$file includes $header, which is not one of the engine's door headers" >&2
            status=1
        fi
    done
done
# Nothing of the engine but its door lies in the door's folder.
for header in engine/include/engine/*.h; do
    if sed -n 's/^#include "\([^"]*\)".*/\1/p' "$header" | grep -v '^engine/' >/dev/null; then
        echo "$header includes a header from outside the door" >&2
        status=1
    fi
done
exit $status
