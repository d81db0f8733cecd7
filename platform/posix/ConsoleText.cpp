// SPDX-License-Identifier: BSD-3-Clause
#include "platform/ConsoleText.h"

namespace platform {

void WriteText(std::FILE* stream, const std::string& utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void PrepareConsole()
{
}

void UseParentConsole()
{
}

} // namespace platform
