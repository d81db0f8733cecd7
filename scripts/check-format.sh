#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Fails, listing them, when the project's C and C++ files are not as
# clang-format (with the project's .clang-format) would write them.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite them in place
set -eu
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
# Generated tables keep the generator's layout.
files=$(sh scripts/list-sources.sh | grep -v '^engine/header/UnicodeUpperCaseTable\.cpp$')
if [ "${1:-}" = "--fix" ]; then
    # shellcheck disable=SC2086
    $clang_format -i --style=file $files
    exit 0
fi
bad=""
for file in $files; do
    if ! $clang_format --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
        bad="$bad $file"
    fi
done
if [ -n "$bad" ]; then
    echo "Not formatted (run scripts/check-format.sh --fix):" >&2
    for file in $bad; do echo "  $file" >&2; done
    exit 1
fi
