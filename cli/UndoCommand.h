// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "CliOptions.h"

#include <cstdio>

// Undoes the run whose manifest `options` names (--undo), or with --dry-run
// prints the steps it would take on `out`; problems and the count of images
// go to `err`. Returns the exit status (ExitStatus.h).
int RunUndo(const CliOptions& options, const char* program, std::FILE* out, std::FILE* err);
