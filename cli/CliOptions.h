// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// What the command line asks for.
struct CliOptions
{
    bool useDate = false;
    bool deleteSource = false;
    bool dryRun = false;
    bool verbose = false;
    bool showHelp = false;
    bool showVersion = false;
    std::string source;
    std::string destination; // empty: the source folder
};

// Parses GNU-style options. On a usage error returns false and sets `error`.
bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);

// The usage text, for --help (full) or after a usage error (short).
std::string CliUsage(const char* program, bool full);
