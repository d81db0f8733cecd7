// SPDX-License-Identifier: BSD-3-Clause
#include "platform/ReadOnlyFile.h"
#include "posix/CopySteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct ReadOnlyFile::State
{
    posix::Fd fd;
    std::uint64_t size = 0;
};

ReadOnlyFile::ReadOnlyFile() : m_state(std::make_unique<State>())
{
}

ReadOnlyFile::~ReadOnlyFile() = default;

bool ReadOnlyFile::Open(const std::string& path)
{
    // Non-blocking, so that a pipe put in the file's place cannot hold the
    // program; for a regular file the flag changes nothing.
    posix::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return false;
    struct stat st
    {};
    if (::fstat(fd.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return posix::Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    m_state->fd = std::move(fd);
    m_state->size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::uint64_t ReadOnlyFile::Size() const
{
    return m_state->size;
}

std::ptrdiff_t ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
{
    if (!m_state->fd) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::pread(m_state->fd.get(), buffer, size, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace platform
