// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdio>

// The whole of vantrel-cli but its entry: parses the command line (argv[0]
// names the program in its messages), then prints the help, the version or
// the plan, or runs. Writes what the user asked for to `out` and everything
// else to `err`; returns the exit status (ExitStatus.h).
int RunCliProgram(int argc, char** argv, std::FILE* out, std::FILE* err);
