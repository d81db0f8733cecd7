// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file operations the run engine needs, with the contracts it relies
// on: nothing is ever replaced, no partial file ever stands under a
// destination name, and symbolic links are never followed. Paths are UTF-8
// on every system.
namespace platform {

// What the removal of a source entry needs to know of it.
struct EntryAttributes
{
    bool folder = false;   // a folder (a link to one, on Windows)
    bool readOnly = false; // the entry refuses to be written or removed
    bool hidden = false;   // listings leave it out: a leading "." on POSIX, the hidden attribute on Windows
};

// The entry itself, a final symbolic link not followed: nothing when the
// path cannot be examined. On POSIX a link is reported as a writable file,
// and read-only means the owner-write bit is clear.
std::optional<EntryAttributes> GetEntryAttributes(const std::string& path);

// Sets or clears the read-only state and leaves every other attribute. On
// POSIX clearing it adds the owner-write bit and setting it removes every
// write bit; symbolic links are left alone.
bool SetReadOnly(const std::string& path, bool readOnly);

// Asks the system to start reading the beginning of a file that is about to
// be copied, without waiting for it: reads for several files then overlap,
// where a copy alone reads one file at a time. Only a regular file is asked
// for, and nothing is reported.
void HintWillCopy(const std::string& path);

// Removes a file, or a symbolic link itself: fails on a folder.
bool RemoveFile(const std::string& path);

// Removes a folder, or a Windows link to one itself: fails unless it is empty.
bool RemoveFolder(const std::string& path);

// Makes the folder `path`, whose parent exists; false when anything
// already has the name, or it cannot be made.
bool CreateFolder(const std::string& path);

// True when both paths name the same existing folder (same device and inode).
bool IsSameFolder(const std::string& a, const std::string& b);

// True when both paths name the same existing regular file: one path, or
// two links to one file (final symbolic links are not followed).
bool IsSameFile(const std::string& a, const std::string& b);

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

// One entry of a folder, as the listing tells it.
struct FolderEntry
{
    std::string name;
    FileKind kind = FileKind::Missing; // a symbolic link (on Windows any reparse point) is a Link
    bool hidden = false;               // as EntryAttributes::hidden
};

// The entries of `folder` ("." and ".." left out), sorted bytewise by name,
// with what each is, from the listing itself wherever the system gives it;
// empty when the folder cannot be read.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// The system's description of why the last failed operation above failed,
// such as "No space left on device": the error that made it fail, not one
// met while cleaning up after it.
std::string LastErrorText();

// Makes `text` the reason LastErrorText() gives for this thread's last
// failure, until a later failure replaces it: for a failure that is not the
// system's, such as a damaged archive that a copy reads from.
void SetLastErrorText(const std::string& text);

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

// True when `a` and `b` are regular files of the same size holding the same
// bytes (final symbolic links are not followed). False when they differ, or
// when either cannot be read to its end. With `skipA` and `skipB`, the bytes
// compared start there: what follows differing headers.
bool SameFileContents(const std::string& a, const std::string& b, std::uint64_t skipA = 0, std::uint64_t skipB = 0);

} // namespace platform
