// SPDX-License-Identifier: BSD-3-Clause
// The steps of a copy or a move on POSIX, shared by the single ones and the
// grouped ones: a copy's data goes into a temporary that no one sees, and
// only the finished file gets its name; a name never replaces anything.
#pragma once

#include "platform/Sha256.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform::posix {

// Puts errno back as it was when this goes out of scope: the cleanup after a
// failure must not replace the failure's own reason, which the user is shown.
class KeepErrno
{
public:
    KeepErrno() : m_errno(errno) {}
    ~KeepErrno() { errno = m_errno; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int m_errno;
};

inline bool Fail(int error)
{
    errno = error;
    return false;
}

// Closes a descriptor when it goes out of scope. That close only cleans up:
// a close whose result matters is made explicitly, after release().
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            const KeepErrno keep;
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string ParentFolder(const std::string& path);

// renameat2 with RENAME_NOREPLACE: fails with EINVAL or ENOSYS where the
// file system or kernel lacks the flag.
int RenameNoReplace(const char* from, const char* to);

// Renames `from` to `to` where neither a no-replace rename nor a hard link
// is offered: onto a name first taken by an exclusive create.
bool RenameOntoReservation(const std::string& from, const std::string& to);

// Renames without ever replacing: atomically where the file system can
// rename without replacing or link, else onto a reserved name. Fails with
// EXDEV when the two lie on different file systems.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// A copy's data, finished or under way, that has no name a user sees yet:
// an unnamed file (O_TMPFILE), open; or a hidden temporary name beside the
// destination, which is closed once the copy is finished.
// Writes all of `size` bytes at `data` to `fd`, as often as write(2) needs.
bool WriteAll(int fd, const char* data, std::size_t size);

struct TemporaryCopy
{
    Fd fd;
    std::string hiddenPath; // empty for an unnamed file
    off_t size = 0;         // the bytes copied
    struct stat source
    {}; // the source as it was found when the copy began
    // Where the bytes copied are hashed as they pass, if anywhere: the copy
    // then reads and writes them itself, instead of the kernel.
    Sha256* digest = nullptr;
};

// Opens a new temporary for the file that will be `to`, in its folder: an
// unnamed file (O_TMPFILE) where the file system has them, else a hidden
// name beside `to`, created exclusively. `mode` is taken less the umask, as
// for any new file.
bool OpenTemporary(const std::string& to, mode_t mode, TemporaryCopy& copy);

// Copies `from` (a regular file, not followed if a link) with its
// permission bits and modification time into a new temporary beside `to`.
// With failIfExists it fails (EEXIST) when something stands at `to` now.
// With flushData the data is on disk (fdatasync) when this returns. A hidden
// temporary is closed here, so that a write error reported only at close
// never reaches a final name. On failure nothing is left behind.
bool MakeTemporaryCopy(const std::string& from, const std::string& to, bool failIfExists, bool flushData,
                       TemporaryCopy& copy);

// What a copy from a stream reads with: up to `size` bytes into `buffer`,
// 0 at the end, negative on an error whose reason is in errno.
using StreamRead = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Like MakeTemporaryCopy, with the data that `read` gives, the modification
// time `modified` (seconds since 1970) and the permission bits of any new
// file. A failed read fails the copy, its reason kept in errno.
bool MakeTemporaryStreamCopy(const StreamRead& read, std::int64_t modified, const std::string& to, bool failIfExists,
                             bool flushData, TemporaryCopy& copy);

// Gives the finished copy the name `to`: never replacing anything with
// failIfExists, else replacing `to`. On failure the temporary is gone and
// nothing stands at `to` that the copy put there.
bool NameTemporaryCopy(TemporaryCopy& copy, const std::string& to, bool failIfExists);

// Drops a copy that will not be named: an unnamed file vanishes with its
// descriptor, a hidden one is unlinked. Keeps errno.
void DiscardTemporaryCopy(TemporaryCopy& copy);

// fsync of a folder, for the names in it.
bool SyncFolder(const std::string& folder);

} // namespace platform::posix
