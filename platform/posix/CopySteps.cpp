// SPDX-License-Identifier: BSD-3-Clause
#include "posix/CopySteps.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform::posix {

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the whole of `in` to `out`, in the kernel where it can unless the
// bytes are to be hashed into `digest`; the bytes copied go to `copied`.
bool CopyData(int in, int out, off_t size, off_t& copied, Sha256* digest)
{
    copied = 0;
    bool kernelCopy = digest == nullptr;
    while (kernelCopy && copied < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (n > 0) {
            copied += n;
        } else if (n == 0) {
            break; // the file shrank while we copied: read on to the real end
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF ||
                   errno == EPERM) {
            kernelCopy = false; // not offered here: fall back to plain reads and writes
        } else {
            return false;
        }
    }
    static constexpr std::size_t kBufferSize = 1 << 17;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (!buffer)
            buffer = std::make_unique<char[]>(kBufferSize);
        const ssize_t n = ::pread(in, buffer.get(), kBufferSize, copied);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(n)))
            return false;
        if (digest)
            digest->Update(buffer.get(), static_cast<std::size_t>(n));
        copied += n;
    }
}

// Gives the finished, unnamed (O_TMPFILE) file `fd` the name `to`; fails
// when `to` exists.
bool LinkUnnamed(int fd, const std::string& to)
{
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, procPath, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without /proc, an unnamed file can still be linked by a privileged process.
    const int refusal = errno;
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    return Fail(errno == EEXIST ? EEXIST : refusal);
}

// Gives the finished temporary file `temp` the name `to` without replacing
// anything, then makes sure the temporary name is gone.
bool PublishTemporary(const std::string& temp, const std::string& to, bool failIfExists)
{
    bool published = false;
    if (!failIfExists) {
        published = ::rename(temp.c_str(), to.c_str()) == 0;
    } else if (::link(temp.c_str(), to.c_str()) == 0) {
        published = true;
    } else if (errno != EEXIST) {
        // File systems without hard links (FAT on USB sticks) still rename
        // without replacing; those that know neither get a reserved name.
        if (RenameNoReplace(temp.c_str(), to.c_str()) == 0)
            return true;
        if ((errno == EINVAL || errno == ENOSYS) && RenameOntoReservation(temp, to))
            return true;
    }
    const KeepErrno keep;
    ::unlink(temp.c_str());
    return published;
}

// The size from which a copy's writeback is started at once. Measured on
// ext4 in a virtual machine: 5,000 images of 10 to 380 KiB copied and flushed
// in 0.7 s instead of 1.15 s, while starting it for each of 100,000 files of
// 4 to 16 KiB made their copy take 7.3 s instead of 3.1 s.
constexpr off_t kEarlyWritebackBytes = off_t(128) << 10;

// The last steps of every copy, once its data is written and its times and
// permission bits set: on disk with flushData, and a hidden temporary
// closed, so that a write error reported only at close never reaches a
// final name. On failure the temporary is gone.
bool FinishTemporary(TemporaryCopy& copy, bool flushData)
{
    if (flushData && ::fdatasync(copy.fd.get()) != 0) {
        DiscardTemporaryCopy(copy);
        return false;
    }
    if (!copy.hiddenPath.empty() && ::close(copy.fd.release()) != 0) {
        DiscardTemporaryCopy(copy);
        return false;
    }
    return true;
}

// A large copy starts its way to the disk now rather than in the flush
// that makes it durable, so that the disk writes while the next files are
// copied. Small files are left to the kernel, which writes many of them
// together: one request each costs more than it saves.
void StartWriteback(const TemporaryCopy& copy)
{
    if (copy.size >= kEarlyWritebackBytes)
        (void)::sync_file_range(copy.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

} // namespace

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool OpenTemporary(const std::string& to, mode_t mode, TemporaryCopy& copy)
{
    const std::string folder = ParentFolder(to);
#ifdef O_TMPFILE
    copy.fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (copy.fd)
        return true;
#endif
    // No unnamed files here: a hidden name beside the target, created exclusively.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%ld.%d.tmp", static_cast<long>(::getpid()),
                      static_cast<int>(std::rand() % 1000000));
        std::string temp = folder + "/." + BaseName(to) + suffix;
        if (temp.size() - folder.size() - 1 > NAME_MAX)
            temp = folder + "/.vantrel" + suffix;
        copy.fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (copy.fd) {
            copy.hiddenPath = temp;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int RenameNoReplace(const char* from, const char* to)
{
    // glibc's wrapper reports ENOSYS on kernels without the call, EINVAL on
    // file systems without the flag.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Renames `from` to `to` where neither a no-replace rename nor a hard link
// is offered (FAT through FUSE, SMB/CIFS, exFAT): the name is first taken
// with an exclusive create, so the plain rename(2) that follows replaces
// only the empty file made here, never a file someone else put there. On
// failure the reservation goes again, if it is still ours.
bool RenameOntoReservation(const std::string& from, const std::string& to)
{
    struct stat source
    {};
    if (::lstat(from.c_str(), &source) != 0)
        return false;
    Fd reserved(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!reserved)
        return false;
    struct stat mine
    {};
    const bool known = ::fstat(reserved.get(), &mine) == 0;
    // Closed before the rename: a FUSE file system keeps a replaced file
    // that is still open under a hidden name of its own.
    const bool closed = ::close(reserved.release()) == 0;
    if (known && closed && ::rename(from.c_str(), to.c_str()) == 0) {
        // fusefat stamps a renamed file with the time of the rename.
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    const KeepErrno keep;
    struct stat now
    {};
    if (!known || (::lstat(to.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino))
        ::unlink(to.c_str());
    return false;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system does not know the no-replace flag: a hard link
    // cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return true;
        const KeepErrno keep;
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST || errno == ENOENT || errno == EXDEV)
        return false;
    // Nor hard links (FAT through FUSE, SMB/CIFS, exFAT).
    return RenameOntoReservation(from, to);
}

bool MakeTemporaryCopy(const std::string& from, const std::string& to, bool failIfExists, bool flushData,
                       TemporaryCopy& copy)
{
    // The source is opened without following a final symbolic link, like
    // every other file operation here.
    const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in)
        return false;
    struct stat& st = copy.source;
    if (::fstat(in.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (failIfExists) {
        struct stat existing
        {};
        if (::lstat(to.c_str(), &existing) == 0)
            return Fail(EEXIST);
    }

    if (!OpenTemporary(to, 0600, copy))
        return false;
    if (!CopyData(in.get(), copy.fd.get(), st.st_size, copy.size, copy.digest)) {
        DiscardTemporaryCopy(copy);
        return false;
    }
    StartWriteback(copy);
    ::fchmod(copy.fd.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(copy.fd.get(), times);
    return FinishTemporary(copy, flushData);
}

bool MakeTemporaryStreamCopy(const StreamRead& read, std::int64_t modified, const std::string& to, bool failIfExists,
                             bool flushData, TemporaryCopy& copy)
{
    if (failIfExists) {
        struct stat existing
        {};
        if (::lstat(to.c_str(), &existing) == 0)
            return Fail(EEXIST);
    }
    // Made with the bits of any new file from the start: nothing is
    // changed after, whatever the umask and the folder's default ACL say.
    if (!OpenTemporary(to, 0666, copy))
        return false;
    static constexpr std::size_t kBufferSize = 1 << 17;
    const auto buffer = std::make_unique<char[]>(kBufferSize);
    for (;;) {
        const std::ptrdiff_t n = read(buffer.get(), kBufferSize);
        if (n == 0)
            break;
        // A failed read left its reason in errno, which the cleanup keeps.
        if (n < 0 || !WriteAll(copy.fd.get(), buffer.get(), static_cast<std::size_t>(n))) {
            DiscardTemporaryCopy(copy);
            return false;
        }
        copy.size += n;
    }
    StartWriteback(copy);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    ::futimens(copy.fd.get(), times);
    return FinishTemporary(copy, flushData);
}

bool NameTemporaryCopy(TemporaryCopy& copy, const std::string& to, bool failIfExists)
{
    if (!copy.hiddenPath.empty()) {
        const std::string temp = std::move(copy.hiddenPath);
        copy.hiddenPath.clear();
        return PublishTemporary(temp, to, failIfExists);
    }
    bool named;
    if (failIfExists) {
        named = LinkUnnamed(copy.fd.get(), to);
    } else {
        // Replacing is allowed: name the unnamed file privately, then rename over.
        const std::string temp = ParentFolder(to) + "/." + std::to_string(::getpid()) + ".vantrel.tmp";
        named = LinkUnnamed(copy.fd.get(), temp) && PublishTemporary(temp, to, false);
    }
    if (!named) {
        copy.fd.reset();
        return false;
    }
    // Some file systems report write errors only when the file is closed.
    if (::close(copy.fd.release()) != 0) {
        const KeepErrno keep;
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

void DiscardTemporaryCopy(TemporaryCopy& copy)
{
    const KeepErrno keep;
    copy.fd.reset();
    if (!copy.hiddenPath.empty())
        ::unlink(copy.hiddenPath.c_str());
    copy.hiddenPath.clear();
}

bool SyncFolder(const std::string& folder)
{
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

} // namespace platform::posix
