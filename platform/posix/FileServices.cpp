// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileServices.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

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

bool Fail(int error)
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

std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int RenameNoReplace(const char* from, const char* to)
{
    // glibc's wrapper reports ENOSYS on kernels without the call, EINVAL on
    // file systems without the flag.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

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

// Copies the whole of `in` to `out`, in the kernel where it can.
bool CopyData(int in, int out, off_t size)
{
    off_t copied = 0;
    bool kernelCopy = true;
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

struct CopyTarget
{
    Fd fd;
    std::string tempPath; // empty for an unnamed file
};

bool OpenCopyTarget(const std::string& to, CopyTarget& target)
{
    const std::string folder = ParentFolder(to);
#ifdef O_TMPFILE
    target.fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (target.fd)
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
        target.fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (target.fd) {
            target.tempPath = temp;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool SyncFolder(const std::string& folder)
{
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

// The size from which a copy's writeback is started at once. Measured on
// ext4 in a virtual machine: 5,000 images of 10 to 380 KiB copied and flushed
// in 0.7 s instead of 1.15 s, while starting it for each of 100,000 files of
// 4 to 16 KiB made their copy take 7.3 s instead of 3.1 s.
constexpr off_t kEarlyWritebackBytes = off_t(128) << 10;

bool CopyFileImpl(const std::string& from, const std::string& to, bool failIfExists, bool durable)
{
    // The source is opened without following a final symbolic link, like
    // every other file operation here.
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in)
        return false;
    struct stat st
    {};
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

    CopyTarget target;
    if (!OpenCopyTarget(to, target))
        return false;
    auto discard = [&target]() {
        const KeepErrno keep;
        if (!target.tempPath.empty())
            ::unlink(target.tempPath.c_str());
        return false;
    };

    if (!CopyData(in.get(), target.fd.get(), st.st_size))
        return discard();
    // A large copy starts its way to the disk now rather than in the flush
    // at the end of the run, so that the disk writes while the next files
    // are copied. Small files are left to the kernel, which writes many of
    // them together: one request each costs more than it saves. Durability
    // is unchanged: that is still the flush's (or fdatasync's) work.
    if (st.st_size >= kEarlyWritebackBytes)
        (void)::sync_file_range(target.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    ::fchmod(target.fd.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(target.fd.get(), times);
    if (durable && ::fdatasync(target.fd.get()) != 0)
        return discard();

    if (target.tempPath.empty()) {
        bool published;
        if (failIfExists) {
            published = LinkUnnamed(target.fd.get(), to);
        } else {
            // Replacing is allowed: name the unnamed file privately, then rename over.
            const std::string temp = ParentFolder(to) + "/." + std::to_string(::getpid()) + ".vantrel.tmp";
            published = LinkUnnamed(target.fd.get(), temp) && PublishTemporary(temp, to, false);
        }
        if (!published)
            return false;
        // Some file systems report write errors only when the file is closed.
        if (::close(target.fd.release()) != 0) {
            const KeepErrno keep;
            ::unlink(to.c_str());
            return false;
        }
    } else {
        // A named temporary is closed before it is given its name, so that a
        // write error reported only at close never reaches the final name.
        if (::close(target.fd.release()) != 0)
            return discard();
        if (!PublishTemporary(target.tempPath, to, failIfExists))
            return false;
    }
    // A durable copy is only durable once its name is: without that, the
    // source must not be unlinked.
    if (durable && !SyncFolder(ParentFolder(to))) {
        const KeepErrno keep;
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

} // namespace

std::uint32_t GetFileAttributes(const std::string& path)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode == (st.st_mode & 07777))
        return true;
    return ::chmod(path.c_str(), mode) == 0;
}

bool MoveFile(const std::string& from, const std::string& to)
{
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system does not know the no-replace flag: a hard link
        // cannot replace either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return true;
            const KeepErrno keep;
            ::unlink(to.c_str());
            return false;
        }
        if (errno == EEXIST || errno == ENOENT)
            return false;
        // Nor hard links (FAT through FUSE, SMB/CIFS, exFAT).
        if (errno != EXDEV)
            return RenameOntoReservation(from, to);
    }
    if (errno != EXDEV)
        return false;

    // Another file system: a durable copy first, then the source goes.
    struct stat st
    {};
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return Fail(EXDEV);
    if (!CopyFileImpl(from, to, true, true))
        return false;
    if (::unlink(from.c_str()) == 0)
        return true;
    const KeepErrno keep;
    ::unlink(to.c_str());
    return false;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    return CopyFileImpl(from, to, failIfExists, false);
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RemoveDirectory(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool IsSameFolder(const std::string& a, const std::string& b)
{
    struct stat first
    {};
    struct stat second
    {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FileSystemFlush::FileSystemFlush(const std::string& path) : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    // `syncfs` reports the write errors since this descriptor was opened,
    // and earlier ones only if nobody has been told of them yet.
}

FileSystemFlush::~FileSystemFlush()
{
    if (m_descriptor >= 0) {
        const KeepErrno keep;
        ::close(m_descriptor);
    }
}

bool FileSystemFlush::Flush()
{
    if (m_descriptor < 0) {
        ::sync();
        return true;
    }
    return ::syncfs(m_descriptor) == 0;
}

FileKind GetFileKind(const std::string& path, bool followLinks)
{
    struct stat st
    {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    if (S_ISLNK(st.st_mode))
        return FileKind::Link;
    return FileKind::Other;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string LastErrorText()
{
    return std::strerror(errno);
}

bool OpensForReading(const std::string& path)
{
    // The standard C library's own test, as the toolkit opens files the same way.
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

namespace {

// Opens a file to read it, without following a final symbolic link.
// Non-blocking, so that a pipe or device put in a file's place cannot hold
// the run; for a regular file the flag changes nothing.
int OpenToRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
}

// Reads up to `count` bytes from the start of the open file `fd`.
bool ReadUpTo(int fd, std::size_t count, std::string& bytes)
{
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, &bytes[done], count - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const KeepErrno keep;
            bytes.clear();
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    const Fd file(OpenToRead(path));
    struct stat st
    {};
    if (!file || ::fstat(file.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return Fail(EINVAL);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return Fail(EFBIG);
    // One byte more than the size found, so that a file that grew meanwhile
    // is seen to.
    const std::size_t wanted = static_cast<std::size_t>(st.st_size) + 1;
    if (!ReadUpTo(file.get(), wanted, bytes))
        return false;
    if (bytes.size() == wanted) {
        bytes.clear();
        return Fail(EFBIG);
    }
    return true;
}

bool ReadFileStart(const std::string& path, std::size_t count, std::string& bytes)
{
    // `bytes` is not emptied first: a caller that reads many heads into one
    // string then does not have it zero-filled each time before the read.
    const Fd file(OpenToRead(path));
    if (!file) {
        bytes.clear();
        return false;
    }
    // Without this the kernel reads ahead on a first read, for a 16 KiB head
    // typically 64 KiB, which on a cold cache made reading many heads half
    // again as slow. A hint only: its failure changes nothing.
    (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_RANDOM);
    return ReadUpTo(file.get(), count, bytes);
}

void HintWillCopy(const std::string& path)
{
    // Enough to cover most images whole; the copy's own read-ahead carries
    // on through larger ones, and several large files are not pulled into
    // memory at once.
    constexpr off_t kHintBytes = off_t(8) << 20;
    const Fd file(OpenToRead(path));
    struct stat st
    {};
    if (file && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::posix_fadvise(file.get(), 0, std::min(st.st_size, kHintBytes), POSIX_FADV_WILLNEED);
}

} // namespace platform
