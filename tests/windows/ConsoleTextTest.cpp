// SPDX-License-Identifier: BSD-3-Clause
// Whether a stream is a terminal, on Windows: a console, and nothing else.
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

} // namespace
