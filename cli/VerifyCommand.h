// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdio>
#include <string>

// --verify: rereads every file the manifest at `manifestPath` lists and
// writes on `err` a line for each one missing or changed, a note for each
// file of the destination it does not list, and the count. Returns the exit
// status (ExitStatus.h).
int RunVerify(const std::string& manifestPath, const char* program, std::FILE* err);
