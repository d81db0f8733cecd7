// SPDX-License-Identifier: BSD-3-Clause
// Whether a stream is a terminal decides if progress rewrites one line: only a
// real terminal gets that, never a file, a pipe or /dev/null.
#include "platform/ConsoleText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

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

} // namespace
