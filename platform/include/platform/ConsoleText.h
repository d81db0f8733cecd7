// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Whether `stream` writes to a terminal that shows text as it comes, so that
// a progress line can be rewritten in place: a POSIX terminal, or a Windows
// console (not a file, pipe or the NUL device).
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to `stream` so that every character shows as itself:
// on a Windows console through the console's wide-character interface (its
// code page could show only some characters), everywhere else as the bytes.
void WriteText(std::FILE* stream, const std::string& utf8);

// Writes `utf8` over the line the cursor stands on, from its start, and
// clears what a longer earlier text left after it: a progress line rewritten
// in place on a terminal (IsTerminal). A POSIX terminal is told to erase
// with an escape sequence; a Windows console's cells are blanked through its
// own calls, as not every console takes escape sequences.
void RewriteLine(std::FILE* stream, const std::string& utf8);

// Gives a program that has no console of its own (a Windows GUI program)
// the console of the command prompt it was started from, for the few lines
// it prints before it ends; output sent to a file or pipe stays there.
// Nothing to do on POSIX.
void UseParentConsole();

// Whether what a program writes to standard error reaches anyone: on
// Windows a GUI program has a standard error only when started with a
// console (see UseParentConsole), a file or a pipe for it; one started from
// the desktop has none and must say what it has to say in a window. POSIX
// programs always have one: from the desktop, the session keeps its lines.
bool HasStandardError();

// The help switch of the system's own commands, besides --help: "/?" on
// Windows, none (an empty text) on POSIX, where "/?" could name a folder.
const char* SystemHelpSwitch();

} // namespace platform
