// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli's entry.
#include "CliProgram.h"

#include "platform/ConsoleProgram.h"

#include <clocale>

// Sets the C locale before RunCliProgram runs, and returns that function's exit status.
int ConsoleMain(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    return RunCliProgram(argc, argv, stdout, stderr);
}
