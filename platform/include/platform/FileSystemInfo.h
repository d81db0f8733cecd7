// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the file system that holds a folder allows: how long a name may be,
// how much space is left, whether the user may write there. Asked before
// files are written, so that a run can be planned to fit.
namespace platform {

// How a file system counts a name's length.
enum class NameUnit
{
    Bytes,      // of the name's UTF-8 form (ext4, XFS, Btrfs, tmpfs: 255)
    Utf16Units, // of the name's UTF-16 form (NTFS, exFAT, FAT's long names: 255)
};

struct NameLimit
{
    std::size_t maxLength = 255;
    NameUnit unit = NameUnit::Bytes;
};

// The longest name a file may have in `folder`, as its file system counts
// it. A folder that does not exist yet is asked for through the nearest
// folder above it that does; when nothing can be asked, the common 255.
NameLimit GetNameLimit(const std::string& folder);

// Whether the file system that holds `folder` takes names that differ only
// in letter case ("t1", "T1") for one name: FAT, exFAT, NTFS and SMB shares
// do, and so does a Linux folder with case folding on (ext4, f2fs). A
// folder that does not exist yet is asked for through the nearest folder
// above it that does. Always true on Windows.
bool IgnoresLetterCase(const std::string& folder);

// The space that this user may still fill on the file system holding
// `folder`, and the size in which that file system hands out space: each
// file takes a whole number of blocks.
struct FreeSpace
{
    std::uint64_t availableBytes = 0;
    std::uint64_t blockBytes = 1;
};

// False when the folder cannot be asked.
bool QueryFreeSpace(const std::string& folder, FreeSpace& space);

// Whether this user may create files in the existing folder `folder` (also
// false on a file system mounted read-only).
bool IsWritableFolder(const std::string& folder);

// Whether two existing paths lie on the same file system, so that a file
// moved from one to the other is renamed, not copied.
bool OnSameFileSystem(const std::string& a, const std::string& b);

// The size in bytes of the regular file at `path` (a final symbolic link is
// not followed); false when there is no such file.
bool GetFileSize(const std::string& path, std::uint64_t& size);

} // namespace platform
