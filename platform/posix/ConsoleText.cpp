// SPDX-License-Identifier: BSD-3-Clause
#include "platform/ConsoleText.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void WriteText(std::FILE* stream, const std::string& utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void RewriteLine(std::FILE* stream, const std::string& utf8)
{
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer earlier text left: "abc" over "abcdef" leaves no "def".
    WriteText(stream, '\r' + utf8 + "\033[K");
}

void UseParentConsole()
{
}

bool HasStandardError()
{
    return true;
}

const char* SystemHelpSwitch()
{
    return "";
}

} // namespace platform
