// SPDX-License-Identifier: BSD-3-Clause
// Whether a stream is a terminal, on Windows: a console, and nothing else;
// and how a progress line is rewritten there.
// The C runtime's _isatty says yes for every character device (the NUL
// device too) and answers with a flag value rather than 1, so it cannot
// decide whether progress rewrites one line.
#include "platform/ConsoleText.h"
#include "platform/win32/WindowsApi.h"

#include "fixtures/FixtureBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <string>

using fixtures::TempDir;

namespace {

// A stream over a Win32 handle; closing it closes the handle.
class HandleStream
{
public:
    explicit HandleStream(HANDLE handle)
    {
        if (handle == INVALID_HANDLE_VALUE)
            return;
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
        m_file = fd >= 0 ? ::_fdopen(fd, "w") : nullptr;
    }
    ~HandleStream()
    {
        if (m_file)
            std::fclose(m_file);
    }
    HandleStream(const HandleStream&) = delete;
    HandleStream& operator=(const HandleStream&) = delete;
    std::FILE* File() const { return m_file; }

private:
    std::FILE* m_file = nullptr;
};

HANDLE OpenForWriting(const wchar_t* name)
{
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
}

TEST(IsTerminal, TheNulDeviceIsNot)
{
    HandleStream null(OpenForWriting(L"NUL"));
    ASSERT_NE(null.File(), nullptr);
    EXPECT_NE(::_isatty(::_fileno(null.File())), 0); // what a check by _isatty would take for a console
    EXPECT_FALSE(platform::IsTerminal(null.File()));
}

TEST(IsTerminal, AFileOrAPipeIsNot)
{
    TempDir dir;
    const std::string path = dir / "log.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::IsTerminal(file));
    std::fclose(file);

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    {
        HandleStream pipe(writeEnd);
        ASSERT_NE(pipe.File(), nullptr);
        EXPECT_FALSE(platform::IsTerminal(pipe.File()));
    }
    ::CloseHandle(readEnd);
}

// Needs a console: under Wine, run the suite on a pseudo-terminal
// (tests/windows/CMakeLists.txt does, with script(1)).
TEST(IsTerminal, TheConsoleIs)
{
    const HANDLE console = OpenForWriting(L"CONOUT$");
    if (console == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this process has no console";
    HandleStream stream(console);
    ASSERT_NE(stream.File(), nullptr);
    EXPECT_TRUE(platform::IsTerminal(stream.File()));
}

// A progress line rewritten on a console leaves only the new text on the
// row: no erase sequence shown as text, nothing of the longer text before
// it. Whether or not the console says it takes escape sequences (Wine's says
// so, and shows them as text all the same). Needs a console, as above.
TEST(RewriteLine, LeavesOnlyTheNewTextOnTheConsoleRow)
{
    struct Case
    {
        const char* what;
        DWORD mode;
    };
    const Case cases[] = {
        {"escape sequences off", ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT},
        {"escape sequences on",
         ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A screen buffer of its own, never shown, whose cells are read back.
        const HANDLE buffer =
            ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "this process has no console";
        HANDLE reader = nullptr;
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), buffer, ::GetCurrentProcess(), &reader, 0, FALSE,
                                      DUPLICATE_SAME_ACCESS));
        if (!::SetConsoleMode(reader, c.mode))
            ADD_FAILURE() << "the console refuses the mode " << c.mode;
        {
            HandleStream stream(buffer);
            ASSERT_NE(stream.File(), nullptr);
            platform::RewriteLine(stream.File(), "Working... (file 10/31)");
            platform::RewriteLine(stream.File(), "Working... (file 9/31)");
            platform::RewriteLine(stream.File(), "DONE!");
            std::fflush(stream.File());
        }
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(reader, &screen));
        std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L'?');
        DWORD read = 0;
        ASSERT_TRUE(::ReadConsoleOutputCharacterW(reader, row.data(), static_cast<DWORD>(row.size()),
                                                  COORD{0, screen.dwCursorPosition.Y}, &read));
        row.resize(read);
        const std::size_t end = row.find_last_not_of(L' ');
        EXPECT_EQ(row.substr(0, end == std::wstring::npos ? 0 : end + 1), L"DONE!");
        EXPECT_EQ(screen.dwCursorPosition.X, 5);
        ::CloseHandle(reader);
    }
}

} // namespace
