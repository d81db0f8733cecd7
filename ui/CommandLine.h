// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <optional>
#include <string>

// What the dialog program's command line asks for. Its own options are
// --help and --version (and the system's help switch, /? on Windows), each
// answered before any window opens, with or without a display; the
// toolkit's own (Qt's -platform, -style...) are left to the toolkit; any
// other argument is refused, rather than ignored as if it had not been given.
struct CommandLineRequest
{
    enum Kind
    {
        OpenDialog,
        ShowHelp,
        ShowVersion,
        Refused,
    };
    Kind kind = OpenDialog;
    std::string problem; // Refused: what is wrong, e.g. "unknown option '--bogus'"
};
CommandLineRequest ReadCommandLine(int argc, char** argv);

// The text of --help.
std::string HelpText();

// Says `problem` and how the program is used, and returns the exit status
// of a usage error, 2: on standard error, or, for a program that has none
// (platform::HasStandardError), in an error box.
int RefuseCommandLine(const std::string& problem, bool toStandardError);

// Answers the command line: prints the help or the version, or refuses an
// argument. The exit status when the program ends here, else nothing: the
// dialog opens.
std::optional<int> AnswerCommandLine(int argc, char** argv);
