#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# vantrel-cli.exe on a console rewrites one progress line, as on a Linux
# terminal: a copy of pydicom's file set leaves one line of progress on the
# screen, the last status. Under Wine a pseudo-terminal (script(1)) stands
# for the console; Wine draws the console's screen on it with escape
# sequences, which a small terminal model here turns back into the screen.
# What the program writes to the console holds no escape sequence: a
# console that does not take them (Wine's, older Windows) shows one as text
# ("[K"), and Wine, copying its cells to the terminal, would hide that from
# the model. Wine's trace of the console calls shows what was written.
#   console-progress.sh WINDOWS_CLI COMMAND-THAT-RUNS-A-WINDOWS-PROGRAM...
set -euo pipefail
windows=$1
shift
trace=-all,trace+console
export WINEDEBUG=$trace
emulator=()
for part in "$@"; do
    case $part in WINEDEBUG=*) part=WINEDEBUG=$trace ;; esac
    emulator+=("$part")
done
export LC_ALL=C.UTF-8 LANG=C.UTF-8
pydicom=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
command -v script >/dev/null 2>&1 || { echo "skipped: script(1) is not installed"; exit 77; }
[ -d "$pydicom" ] || { echo "skipped: python3-pydicom's file set is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-progress.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/set" "$work/out"
cp -r "$pydicom"/{DICOMDIR,77654033,98892001,98892003} "$work/set/"

command=$(printf '%q ' "${emulator[@]}" "$windows" "Z:${work//\//\\}\\set" "Z:${work//\//\\}\\out")
script -qec "$command" /dev/null </dev/null >"$work/console" || {
    echo "FAIL: the copy failed; the console showed:" >&2
    tr -d '\r' <"$work/console" | head -n 20 >&2
    exit 1
}
[ "$(find "$work/out" -name '*.IMA' | wc -l)" -eq 31 ] || { echo "FAIL: not every image was copied" >&2; exit 1; }

python3 - "$work/console" <<'PY'
import re, sys

# The screen as a terminal shows it: printed characters, carriage return,
# line feed, backspace, and the cursor and erase sequences Wine uses.
screen, row, col = {}, 0, 0
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
# Wine writes notes of its own to the terminal (such as a volume it cannot
# query); they are the emulator's, not the program's.
text = re.sub(r"wine: [^\r\n]*\r?\n", "", text)

# What the program handed the console, from Wine's trace, which goes to the
# terminal too and is no part of the screen.
writes = re.findall(r"trace:console:WriteConsoleW \([0-9A-Fa-f]+,L\"(.*?)\",\d+,", text)
if not any("Working" in write for write in writes):
    sys.exit("FAIL: Wine's trace shows no progress written to the console")
for write in writes:
    if "\\001b" in write or "\x1b" in write:
        sys.exit("FAIL: an escape sequence written to the console, which shows it as text: " + write)
text = re.sub(r"[0-9a-f]{4}:(?:trace|fixme|warn|err):[^\r\n]*\r?\n", "", text)
sequence = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z@])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b.")
i = 0
while i < len(text):
    match = sequence.match(text, i)
    if match:
        i = match.end()
        if match.group(2) is None:
            continue
        args = [int(a) if a.isdigit() else 0 for a in match.group(1).lstrip("?").split(";")]
        n = max(args[0], 1)
        kind = match.group(2)
        line = screen.setdefault(row, {})
        if kind == "K":
            for c in [c for c in line if (args[0] == 0 and c >= col) or args[0] == 2 or (args[0] == 1 and c <= col)]:
                del line[c]
        elif kind == "C":
            col += n
        elif kind == "D":
            col = max(col - n, 0)
        elif kind == "A":
            row = max(row - n, 0)
        elif kind == "B":
            row += n
        elif kind == "G":
            col = n - 1
        elif kind in "Hf":
            row = max(args[0], 1) - 1
            col = (max(args[1], 1) if len(args) > 1 else 1) - 1
        elif kind == "J" and args[0] == 2:
            screen.clear()
        continue
    char = text[i]
    i += 1
    if char == "\r":
        col = 0
    elif char == "\n":
        row += 1
    elif char == "\b":
        col = max(col - 1, 0)
    elif char >= " ":
        screen.setdefault(row, {})[col] = char
        col += 1

lines = []
for r in sorted(screen):
    cells = screen[r]
    lines.append("".join(cells.get(c, " ") for c in range(max(cells) + 1 if cells else 0)).rstrip())
progress = [line for line in lines if "Working" in line]
if len(progress) != 1 or not re.fullmatch(r"Working\.\.\. \(file \d+/31\)", progress[0]):
    print("FAIL: the progress took %d lines instead of one; the console showed:" % len(progress), file=sys.stderr)
    for line in lines:
        print("  |" + line, file=sys.stderr)
    sys.exit(1)
print("one progress line on the console, ending on:", progress[0])
PY
