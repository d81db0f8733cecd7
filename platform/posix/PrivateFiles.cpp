// SPDX-License-Identifier: BSD-3-Clause
#include "platform/PrivateFiles.h"

#include "posix/CopySteps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using posix::Fail;
using posix::Fd;
using posix::KeepErrno;
using posix::ParentFolder;
using posix::SyncFolder;
using posix::WriteAll;

// The home folder as the user database has it, for a process started
// without $HOME (a service, su without -l).
std::string HomeFromUserDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry
    {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return found->pw_dir;
}

// Makes the folders of `folder` that are missing, outermost first, each
// owner-only whatever the umask, and makes their names durable.
bool MakePrivateFolders(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> missing;
    for (std::string path = folder;; path = ParentFolder(path)) {
        struct stat info
        {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return Fail(ENOTDIR);
            break;
        }
        if (errno != ENOENT || path == "/" || path == ".")
            return false;
        missing.push_back(path);
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (::mkdir(path->c_str(), 0700) != 0) {
            struct stat info
            {};
            // Another process made it meanwhile: it is theirs to set up.
            if (errno == EEXIST && ::stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            return false;
        }
        if (::chmod(path->c_str(), 0700) != 0 || !SyncFolder(ParentFolder(*path)))
            return false;
    }
    return true;
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Opens `path` with `flags` (a final symbolic link not followed) if it is a
// regular file that only this user, its owner, may use; else sets `problem`
// (and `missing`) and gives no descriptor.
Fd OpenOwnerOnly(const std::string& path, int flags, std::string& problem, bool& missing)
{
    missing = false;
    // Not blocking: a pipe put in the file's place must not hang the open.
    Fd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) {
            missing = true;
            problem = Quoted(path) + " does not exist.";
        } else if (errno == ELOOP) {
            problem = Quoted(path) + " is a symbolic link, not the file itself; it is not used.";
        } else if (errno == EISDIR || errno == ENXIO) {
            problem = Quoted(path) + " is not a regular file; it is not used.";
        } else {
            problem = Quoted(path) + " cannot be opened: " + std::strerror(errno) + ".";
        }
        return Fd();
    }
    struct stat info
    {};
    if (::fstat(fd.get(), &info) != 0) {
        problem = Quoted(path) + " cannot be examined: " + std::strerror(errno) + ".";
        return Fd();
    }
    // Like ssh with a private key: the owner must be this user, and no one
    // else may have any access.
    if (!S_ISREG(info.st_mode)) {
        problem = Quoted(path) + " is not a regular file; it is not used.";
        return Fd();
    }
    if (info.st_uid != ::geteuid()) {
        problem =
            Quoted(path) + " belongs to another user; it is not used. It must be yours, with access for you only.";
        return Fd();
    }
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        problem = Quoted(path) + " may be used by other users (permissions " + mode +
                  "); it is not used. Allow its owner only: chmod 600 " + Quoted(path);
        return Fd();
    }
    return fd;
}

} // namespace

std::string UserConfigFolder()
{
    // Relative values are to be ignored, as the XDG base directories say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/vantrel";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? std::string(home) : HomeFromUserDatabase();
    if (base.empty() || base[0] != '/')
        return std::string();
    if (base.back() == '/')
        base.pop_back();
    return base + "/.config/vantrel";
}

bool CreatePrivateFile(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.back() == '/')
        return Fail(EINVAL);
    struct stat existing
    {};
    if (::lstat(path.c_str(), &existing) == 0)
        return Fail(EEXIST);
    const std::string folder = ParentFolder(path);
    if (!MakePrivateFolders(folder))
        return false;

    // Written in full under a temporary, then linked to its name, which
    // never replaces: a reader sees the whole file or none.
    posix::TemporaryCopy temporary;
    if (!posix::OpenTemporary(path, 0600, temporary))
        return false;
    // The umask can only take bits away; this puts back what it took.
    if (::fchmod(temporary.fd.get(), 0600) != 0 || !WriteAll(temporary.fd.get(), bytes.data(), bytes.size()) ||
        ::fsync(temporary.fd.get()) != 0 || (!temporary.hiddenPath.empty() && ::close(temporary.fd.release()) != 0)) {
        posix::DiscardTemporaryCopy(temporary);
        return false;
    }
    if (!posix::NameTemporaryCopy(temporary, path, true))
        return false;
    if (!SyncFolder(folder)) {
        const KeepErrno keep;
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool ReadPrivateFile(const std::string& path, std::string& bytes, std::string& problem, bool& missing)
{
    const Fd fd = OpenOwnerOnly(path, O_RDONLY, problem, missing);
    if (!fd)
        return false;
    std::string read;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            problem = Quoted(path) + " cannot be read: " + std::strerror(errno) + ".";
            return false;
        }
        if (n == 0)
            break;
        read.append(buffer, static_cast<std::size_t>(n));
    }
    bytes = std::move(read);
    problem.clear();
    return true;
}

bool AppendPrivateFile(const std::string& path, const std::string& bytes, std::string& problem)
{
    bool missing = false;
    const Fd fd = OpenOwnerOnly(path, O_WRONLY | O_APPEND, problem, missing);
    if (!fd)
        return false;
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::fsync(fd.get()) != 0) {
        problem = Quoted(path) + " cannot be written: " + std::strerror(errno) + ".";
        return false;
    }
    problem.clear();
    return true;
}

} // namespace platform
