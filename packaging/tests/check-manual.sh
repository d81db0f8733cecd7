#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Renders a manual page the way lintian does and fails on any troff or man
# warning: a page that warns renders wrongly for someone.
#   check-manual.sh MAN PAGE
set -eu
man="$1" page="$2"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
           "$man" --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    printf '%s: %s\n' "$page" "$warnings" >&2
    exit 1
fi
# Every page needs the sections a reader looks for first.
for section in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^\.SH $section\$" "$page" || { echo "$page: no $section section" >&2; exit 1; }
done
