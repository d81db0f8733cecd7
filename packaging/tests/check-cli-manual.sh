#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Every option that `vantrel-cli --help` lists, short and long, must be
# documented in the manual page, so that the two cannot drift apart.
#   check-cli-manual.sh VANTREL_CLI PAGE
set -eu
cli="$1" page="$2"
help=$("$cli" --help)
# The manual escapes hyphens as \-; compare without the escapes.
manual=$(sed 's/\\-/-/g' "$page")
options=$(printf '%s\n' "$help" | grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | tr -d ' ,' | sort -u)
[ -n "$options" ] || { echo "no options found in --help" >&2; exit 1; }
missing=""
for option in $options; do
    # Whole words only: "-v" must not be found inside "--verbose".
    printf '%s\n' "$manual" | grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|\$)" ||
        missing="$missing $option"
done
if [ -n "$missing" ]; then
    echo "$page does not document:$missing" >&2
    exit 1
fi
# The exit statuses too: each one the help names must have its own entry.
for status in $(printf '%s\n' "$help" | sed -n 's/^  \([0-9]\)  .*/\1/p'); do
    printf '%s\n' "$manual" | grep -qx "\.B $status" || { echo "$page: no exit status $status" >&2; exit 1; }
done
