// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct CliOptions
{
    bool useDate = false;
    bool deleteSource = false;
    bool dryRun = false;
    bool verbose = false;
    bool showHelp = false;
    bool showVersion = false;
    bool skipIdentical = false;
    bool summary = false;
    bool force = false;             // with undo: undo what still matches, leave the rest
    std::string undo;               // the manifest of the run to undo; empty when not given
    std::string sourceMode;         // "dicomdir", "scan" or "auto"; empty when not given
    std::string onCollision;        // "stop" or "suffix"; empty when not given
    std::string namePattern;        // empty when not given
    std::string patientToken;       // "hash" or "seq"; empty when not given
    std::string patientKey;         // the key file of hash tokens
    std::string patientMap;         // the mapping file of sequence tokens
    std::string manifest;           // the run's record; empty when not given
    std::string verifyManifest;     // --verify: the manifest whose files are checked; no folders then
    std::vector<std::string> given; // every option as given, for the record
    std::string targetDirectory;    // -t: the destination, every other folder a source
    std::string source;             // the first source folder
    std::vector<std::string> moreSources;
    std::string destination; // without -t: the second folder, else the source folder
};

// Parses GNU-style options. On a usage error returns false and sets `error`.
bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);

// The usage text, for --help (full) or after a usage error (short).
std::string CliUsage(const char* program, bool full);
