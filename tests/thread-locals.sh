#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# No thread_local object with a destructor in code that is built for
# Windows. MinGW-w64's emulated thread storage frees such an object before
# its destructor runs when the thread ends, and the destructor then frees
# memory that another thread may already be using: the header threads of a
# run crashed so, now and then. A pointer or a number is safe; anything else
# is kept by whoever starts the thread (as NamingHeaderReader keeps its
# buffer).
#   thread-locals.sh SOURCE_DIR
cd "$1" || exit 2
plain='(const[[:space:]]+)?(bool|char|int|unsigned|long|std::size_t|std::u?int[0-9]+_t|[A-Za-z_:][A-Za-z0-9_:<>]*[[:space:]]*\*)'
found=$(find engine platform cli dialog ui res -name '*.cpp' -o -name '*.h' | sort |
        xargs grep -nHE '(^|[^A-Za-z_])thread_local[[:space:]]' |
        grep -vE "thread_local[[:space:]]+(static[[:space:]]+)?$plain[[:space:]]*[A-Za-z_]")
[ -z "$found" ] && exit 0
printf '%s\n' "$found" | sed 's/$/: a thread_local that is not a pointer or a number/' >&2
exit 1
