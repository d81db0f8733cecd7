// SPDX-License-Identifier: BSD-3-Clause
// POSIX hands the arguments over as the bytes the user typed: UTF-8 here.
#include "platform/ConsoleProgram.h"

int main(int argc, char** argv)
{
    return ConsoleMain(argc, argv);
}
