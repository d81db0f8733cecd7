// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileSystemInfo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
