// SPDX-License-Identifier: BSD-3-Clause
// vantrel: the dialog program.
#include "CommandLine.h"
#include "RenamerApp.h"

namespace {

CRenamerApp theApp;

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;
    return theApp.Run(argc, argv);
}
