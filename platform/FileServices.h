// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
// windows.h first, whoever includes it: its macros must not rename the
// functions and constants below.
#include "platform/win32/WindowsApi.h"
#endif

// The six file operations the run engine needs, on POSIX, with the contracts
// the engine relies on: nothing is ever replaced, no partial file ever stands
// under a destination name, and symbolic links are never followed.
namespace platform {

inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1u;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10u;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;

// lstat-based: INVALID_FILE_ATTRIBUTES when the path cannot be examined,
// DIRECTORY for a folder, READONLY when the owner-write bit is clear.
// A symbolic link is reported as a file.
std::uint32_t GetFileAttributes(const std::string& path);

// Only the read-only bit has meaning: clearing it adds the owner-write bit,
// setting it removes every write bit. Symbolic links are left alone.
bool SetFileAttributes(const std::string& path, std::uint32_t attributes);

// Renames and never replaces an existing target: atomically where the file
// system can rename without replacing or link; where it can do neither (FAT
// through FUSE, SMB/CIFS), onto a name first taken by an exclusive create,
// which a crash can leave empty. Across file systems the file is copied
// safely, flushed, and only then unlinked.
bool MoveFile(const std::string& from, const std::string& to);

// Copies the data, permission bits and modification time. The copy is built
// unnamed (or under a hidden temporary name) and given the name `to` only
// when complete; with failIfExists an existing `to` is never touched.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// Asks the system to start reading the beginning of a file that is about to
// be copied, without waiting for it: reads for several files then overlap,
// where a copy alone reads one file at a time. Only a regular file is asked
// for, and nothing is reported.
void HintWillCopy(const std::string& path);

// unlink: fails on a folder.
bool DeleteFile(const std::string& path);

// rmdir: fails unless the folder is empty.
bool RemoveDirectory(const std::string& path);

// True when both paths name the same existing folder (same device and inode).
bool IsSameFolder(const std::string& a, const std::string& b);

// What a path names.
enum class FileKind
{
    Missing, // nothing there, or it cannot be examined
    Regular,
    Directory,
    Link,  // a symbolic link (only when links are not followed)
    Other, // a device, pipe or socket
};

// What `path` names; a final symbolic link is reported as a link unless
// `followLinks`, in which case it is what the link points at.
FileKind GetFileKind(const std::string& path, bool followLinks = false);

// The names in `folder` ("." and ".." left out), sorted bytewise; empty
// when the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// The system's description of why the last failed operation above failed,
// such as "No space left on device": the error that made it fail, not one
// met while cleaning up after it.
std::string LastErrorText();

// True when the file opens for reading (it is closed again at once).
bool OpensForReading(const std::string& path);

// Reads the whole file into `bytes`. False when it cannot be opened or read,
// or holds more than `maxBytes`. A final symbolic link is not followed.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Reads the first `count` bytes of the file, or all of it when it is
// shorter, into `bytes` with as few calls as the system allows, and asks the
// system not to read further ahead. A final symbolic link is not followed.
// False when the file cannot be opened or read.
bool ReadFileStart(const std::string& path, std::size_t count, std::string& bytes);

} // namespace platform
