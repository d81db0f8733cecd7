// SPDX-License-Identifier: BSD-3-Clause
#include "platform/ConsoleText.h"

#include "platform/win32/WindowsApi.h"

#include <io.h>

namespace platform {
namespace {

// The console behind `stream`, or nullptr when it writes to a file or pipe.
HANDLE ConsoleOf(std::FILE* stream)
{
    const intptr_t osHandle = ::_get_osfhandle(::_fileno(stream));
    if (osHandle == -1)
        return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool IsTerminal(std::FILE* stream)
{
    // Not _isatty: it says yes for every character device, NUL included, and
    // answers with a flag value rather than 1.
    return ConsoleOf(stream) != nullptr;
}

void WriteText(std::FILE* stream, const std::string& utf8)
{
    const HANDLE console = ConsoleOf(stream);
    if (!console) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        return;
    }
    // Invalid bytes show as U+FFFD rather than not at all.
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    std::fflush(stream); // what went through stdio before comes first
    DWORD offset = 0;
    while (offset < wide.size()) {
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + offset, static_cast<DWORD>(wide.size() - offset), &written,
                             nullptr) ||
            written == 0)
            return;
        offset += written;
    }
}

void RewriteLine(std::FILE* stream, const std::string& utf8)
{
    const HANDLE console = ConsoleOf(stream);
    if (!console) {
        WriteText(stream, '\r' + utf8 + "\033[K");
        return;
    }
    // No escape sequence: a console may show it as text even where it
    // accepts ENABLE_VIRTUAL_TERMINAL_PROCESSING (Wine's does). The cells
    // from the end of the text to the end of the row are blanked instead,
    // the cursor staying where the text ends.
    WriteText(stream, '\r' + utf8);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(console, &screen) || screen.dwCursorPosition.X >= screen.dwSize.X)
        return;
    DWORD blanked = 0;
    ::FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(screen.dwSize.X - screen.dwCursorPosition.X),
                                  screen.dwCursorPosition, &blanked);
}

void UseParentConsole()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output != nullptr && output != INVALID_HANDLE_VALUE) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!std::freopen("CONOUT$", "w", stdout) || !std::freopen("CONOUT$", "w", stderr))
        return;
}

bool HasStandardError()
{
    // A GUI program started without a console or a redirection has no handle
    // behind its standard error: the C runtime marks it -2, or it is null.
    const intptr_t osHandle = ::_get_osfhandle(::_fileno(stderr));
    if (osHandle == -1 || osHandle == -2 || osHandle == 0)
        return false;
    return ::GetFileType(reinterpret_cast<HANDLE>(osHandle)) != FILE_TYPE_UNKNOWN;
}

const char* SystemHelpSwitch()
{
    return "/?";
}

} // namespace platform
