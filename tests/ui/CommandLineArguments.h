// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ui/CommandLine.h"

#include <string>
#include <vector>

// The dialog program's command line read from `arguments`, given as main
// receives them: the program's name first, a null pointer after the last.
inline CommandLineRequest ReadArguments(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "vantrel");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return ReadCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// What a command line asked for, in a word, and what was wrong with it.
inline std::string Describe(const CommandLineRequest& request)
{
    switch (request.kind) {
    case CommandLineRequest::OpenDialog: return "dialog";
    case CommandLineRequest::ShowHelp: return "help";
    case CommandLineRequest::ShowVersion: return "version";
    case CommandLineRequest::Refused: return "refused: " + request.problem;
    }
    return "?";
}

// The arguments as a shell would show them, for a failure's message.
inline std::string Shown(const std::vector<std::string>& arguments)
{
    std::string shown = "vantrel";
    for (const std::string& argument : arguments)
        shown += " '" + argument + "'";
    return shown;
}
