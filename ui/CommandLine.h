// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <optional>

// The dialog program's own options, --help and --version: each prints its
// text and ends the program before any window opens, with or without a
// display. Every other argument is left to the toolkit (Qt's -platform,
// -style). The exit status when one of them answered, else nothing.
std::optional<int> AnswerInformationOption(int argc, char** argv);
