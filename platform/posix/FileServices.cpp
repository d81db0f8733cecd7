// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileServices.h"
#include "ErrorText.h"
#include "posix/CopySteps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using posix::Fail;
using posix::Fd;
using posix::KeepErrno;

std::optional<EntryAttributes> GetEntryAttributes(const std::string& path)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    EntryAttributes attributes;
    attributes.folder = S_ISDIR(st.st_mode);
    attributes.readOnly = !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
    const std::size_t slash = path.find_last_of('/');
    attributes.hidden = path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0;
    return attributes;
}

bool SetReadOnly(const std::string& path, bool readOnly)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    mode_t mode = st.st_mode & 07777;
    if (readOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode == (st.st_mode & 07777))
        return true;
    return ::chmod(path.c_str(), mode) == 0;
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool CreateFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0; // less the umask, as for any new folder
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

namespace {

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

} // namespace

FileKind GetFileKind(const std::string& path, bool followLinks)
{
    struct stat st
    {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return FileKind::Missing;
    return KindOfMode(st.st_mode);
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

std::vector<FolderEntry> ListFolderEntries(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        FolderEntry listed;
        listed.name = entry->d_name;
        if (listed.name == "." || listed.name == "..")
            continue;
        listed.hidden = listed.name[0] == '.';
        switch (entry->d_type) {
        case DT_REG: listed.kind = FileKind::Regular; break;
        case DT_DIR: listed.kind = FileKind::Directory; break;
        case DT_LNK: listed.kind = FileKind::Link; break;
        case DT_UNKNOWN: {
            // Some file systems leave the type to a stat of the entry.
            struct stat status
            {};
            listed.kind = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                              ? KindOfMode(status.st_mode)
                              : FileKind::Missing;
            break;
        }
        default: listed.kind = FileKind::Other; break;
        }
        entries.push_back(std::move(listed));
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

namespace {

// The errno that stands for a reason set with SetLastErrorText: far above
// any the system uses. The text is kept by ErrorText.
constexpr int kTextError = 0x7A7E;

} // namespace

std::string LastErrorText()
{
    if (errno == kTextError)
        return ErrorText::Kept();
    return std::strerror(errno);
}

void SetLastErrorText(const std::string& text)
{
    ErrorText::Keep(text);
    errno = kTextError;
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

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {};
    struct stat second
    {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && S_ISREG(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SameFileContents(const std::string& a, const std::string& b, std::uint64_t skipA, std::uint64_t skipB)
{
    const Fd first(OpenToRead(a));
    const Fd second(OpenToRead(b));
    struct stat firstStat
    {};
    struct stat secondStat
    {};
    if (!first || !second || ::fstat(first.get(), &firstStat) != 0 || ::fstat(second.get(), &secondStat) != 0 ||
        !S_ISREG(firstStat.st_mode) || !S_ISREG(secondStat.st_mode) ||
        static_cast<std::uint64_t>(firstStat.st_size) < skipA ||
        static_cast<std::uint64_t>(secondStat.st_size) < skipB ||
        static_cast<std::uint64_t>(firstStat.st_size) - skipA != static_cast<std::uint64_t>(secondStat.st_size) - skipB)
        return false;
    if (::lseek(first.get(), static_cast<off_t>(skipA), SEEK_SET) < 0 ||
        ::lseek(second.get(), static_cast<off_t>(skipB), SEEK_SET) < 0)
        return false;
    (void)::posix_fadvise(first.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    (void)::posix_fadvise(second.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Read in step until both end together; a file that changes size
    // meanwhile ends first on one side and differs.
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::string firstBytes;
    std::string secondBytes;
    while (true) {
        if (!ReadUpTo(first.get(), kBlock, firstBytes) || !ReadUpTo(second.get(), kBlock, secondBytes))
            return false;
        if (firstBytes != secondBytes)
            return false;
        if (firstBytes.size() < kBlock)
            return true;
    }
}

} // namespace platform
