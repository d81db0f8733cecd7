// SPDX-License-Identifier: BSD-3-Clause
// vantrel: the dialog program.
#include "RenamerApp.h"

namespace {

CRenamerApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return theApp.Run(argc, argv);
}
