// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The entry of a console program, written once for every system. The
// program defines ConsoleMain; the platform's own entry (main on POSIX,
// wmain on Windows, in the vantrel_console_entry library) prepares the
// console and calls it with the command line in UTF-8, the program's name
// first and a null pointer after the last argument, as a C argv.
int ConsoleMain(int argc, char** argv);
