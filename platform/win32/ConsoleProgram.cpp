// SPDX-License-Identifier: BSD-3-Clause
// Windows hands the arguments over in UTF-16 (wmain, linked with
// -municode); the program works in UTF-8.
#include "platform/ConsoleProgram.h"
#include "win32/Unicode.h"

int wmain(int argc, wchar_t** argv)
{
    platform::win32::Utf8Arguments arguments(argc, argv);
    return ConsoleMain(arguments.argc(), arguments.argv());
}
