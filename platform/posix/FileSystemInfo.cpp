// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileSystemInfo.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::size_t kCommonNameMax = 255;

// `path` without its last component ("a/b" for "a/b/c/", "/" for "/a", "."
// for "a"); empty when nothing is above it.
std::string FolderAbove(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/" || path == "." || path.empty())
        return std::string();
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The nearest of `folder` and the folders above it that exists.
std::string NearestExistingFolder(const std::string& folder)
{
    for (std::string path = folder.empty() ? "." : folder; !path.empty(); path = FolderAbove(path)) {
        struct stat info
        {};
        if (::stat(path.c_str(), &info) == 0)
            return path;
    }
    return std::string();
}

// The type of the mount that holds device `device`, as /proc/self/mountinfo
// names it ("fuseblk", "fuse.sshfs"); empty when it cannot be told.
std::string MountType(dev_t device)
{
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != wanted)
            continue;
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return std::string();
}

// Whether a FUSE mount is one of the drivers for Windows' file systems:
// those on a block device (ntfs-3g, exfat-fuse) show as "fuseblk", others
// by their own name. Sshfs and its like keep the case of the system behind
// them, most often a case-sensitive one.
bool IsWindowsFileSystemThroughFuse(dev_t device)
{
    const std::string type = MountType(device);
    if (type.empty())
        return true; // cannot tell: taken as the common case, a Windows medium
    for (const char* driver :
         {"fuseblk", "fuse.fusefat", "fuse.exfat", "fuse.exfat-fuse", "fuse.ntfs-3g", "fuse.lowntfs-3g", "fuse.ntfs"})
        if (type == driver)
            return true;
    return false;
}

} // namespace

NameLimit GetNameLimit(const std::string& folder)
{
    NameLimit limit;
    for (std::string path = folder.empty() ? "." : folder; !path.empty(); path = FolderAbove(path)) {
        errno = 0;
        const long nameMax = ::pathconf(path.c_str(), _PC_NAME_MAX);
        if (nameMax > 0) {
            limit.maxLength = static_cast<std::size_t>(nameMax);
            return limit;
        }
        if (errno == 0)
            break; // no limit of its own: keep the common one
    }
    limit.maxLength = kCommonNameMax;
    return limit;
}

bool IgnoresLetterCase(const std::string& folder)
{
    const std::string existing = NearestExistingFolder(folder);
    struct statfs info
    {};
    if (existing.empty() || ::statfs(existing.c_str(), &info) != 0)
        return false;
    switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0x4d44u:     // FAT: msdos, vfat
    case 0x2011BAB0u: // exFAT
    case 0x7366746eu: // NTFS: ntfs3
    case 0x5346544eu: // NTFS: the old driver
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
        return true;
    case 0x65735546u: { // FUSE
        struct stat device
        {};
        return ::stat(existing.c_str(), &device) != 0 || IsWindowsFileSystemThroughFuse(device.st_dev);
    }
    default: break;
    }
    // Case folding is a folder's attribute (chattr +F), inherited by the
    // folders made in it.
    constexpr int kCaseFoldFlag = 0x40000000; // FS_CASEFOLD_FL
    const int fd = ::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFoldFlag) != 0;
    ::close(fd);
    return folded;
}

bool QueryFreeSpace(const std::string& folder, FreeSpace& space)
{
    struct statvfs info
    {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return false;
    const std::uint64_t block = info.f_frsize > 0 ? info.f_frsize : info.f_bsize;
    space.blockBytes = block > 0 ? block : 1;
    space.availableBytes = static_cast<std::uint64_t>(info.f_bavail) * space.blockBytes;
    return true;
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat info
    {};
    // Creating a file needs write and search permission on the folder, as
    // the effective user (the one that will write) has them.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool OnSameFileSystem(const std::string& a, const std::string& b)
{
    struct stat first
    {};
    struct stat second
    {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

bool GetFileSize(const std::string& path, std::uint64_t& size)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

} // namespace platform
