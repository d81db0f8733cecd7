// SPDX-License-Identifier: BSD-3-Clause
// Whether a stream is a terminal decides if progress rewrites one line: only a
// real terminal gets that, never a file, a pipe or /dev/null; and how the
// line is rewritten there.
#include "platform/ConsoleText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A stream on a file descriptor, closed with the test.
struct Stream
{
    explicit Stream(int fd) : file(fd >= 0 ? ::fdopen(fd, "w") : nullptr) {}
    ~Stream()
    {
        if (file)
            std::fclose(file);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    std::FILE* file;
};

TEST(IsTerminal, APseudoTerminalIs)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    Stream terminal(::open(::ptsname(master), O_RDWR | O_NOCTTY));
    ASSERT_NE(terminal.file, nullptr);
    EXPECT_TRUE(platform::IsTerminal(terminal.file));
    ::close(master);
}

TEST(IsTerminal, AFilePipeOrTheNullDeviceIsNot)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::IsTerminal(file));
    std::fclose(file);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Stream pipe(ends[1]);
    EXPECT_FALSE(platform::IsTerminal(pipe.file));
    ::close(ends[0]);

    Stream null(::open("/dev/null", O_WRONLY));
    ASSERT_NE(null.file, nullptr);
    EXPECT_FALSE(platform::IsTerminal(null.file));
}

// A progress line rewritten on a terminal: the carriage return, the text and
// the erase to the end of the line, which terminals take as such.
TEST(RewriteLine, WritesTheTextAfterACarriageReturnAndErasesTheRest)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    {
        Stream terminal(::open(::ptsname(master), O_RDWR | O_NOCTTY));
        ASSERT_NE(terminal.file, nullptr);
        platform::RewriteLine(terminal.file, "Working... (file 10/31)");
        platform::RewriteLine(terminal.file, "Wörking");
        platform::RewriteLine(terminal.file, "");
    }
    std::string shown;
    pollfd ready{master, POLLIN, 0};
    char buffer[256];
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    EXPECT_EQ(shown, "\rWorking... (file 10/31)\033[K\rWörking\033[K\r\033[K");
}

} // namespace
