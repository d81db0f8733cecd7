// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

enum class ArchiveEntryKind
{
    File,
    Folder,
    Link,     // a symbolic link
    HardLink, // a file whose data the archive keeps once, under an earlier entry
    Other,
};

struct ArchiveEntry
{
    // UTF-8, '/'-separated, relative: no leading "./" or "/", no trailing
    // "/", no ISO 9660 version (";1").
    std::string path;
    ArchiveEntryKind kind = ArchiveEntryKind::Other;
    std::uint64_t size = 0;    // of a File's data; a HardLink's is its earlier entry's
    std::int64_t modified = 0; // seconds since 1970
    // A Link: where it points (UTF-8, as stored). A HardLink: the path of the
    // earlier entry that holds the data.
    std::string linkTarget;
    // The name as stored is absolute, holds "..", names a drive, or (Link,
    // HardLink) leads outside the archive's root: never to be followed.
    bool climbsOut = false;
};

// One pass over the entries of an ISO 9660 disc image (Rock Ridge and Joliet
// names preferred where present) or a zip file, read as a stream: each
// entry's data is there to read only until the next entry is asked for.
// Every text it gives is UTF-8, whatever the process's locale.
class ArchiveReader
{
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens `path`, an ISO 9660 image or a zip file as its content shows
    // (whatever its name), for one pass. Anything else is refused. False,
    // with `error` (a sentence for the user), when it cannot.
    bool Open(const std::string& path, std::string& error);
    // The same for an archive held in memory, which must outlive the reader.
    bool OpenMemory(const void* data, std::size_t size, std::string& error);

    // The next entry. False at the end, or when the archive is damaged
    // (Error() then says what).
    bool Next(ArchiveEntry& entry);

    // Appends up to `count` more bytes of the current entry's data to
    // `bytes` (fewer at its end). False when they cannot be read: damaged,
    // encrypted, or compressed in a way not supported (Error() says which).
    bool Read(std::size_t count, std::string& bytes);

    // Passes the rest of the current entry's data to `sink`, block by block;
    // `sink` returns false to stop. False when the data cannot be read (see
    // Read) or `sink` stopped.
    bool ReadRest(const std::function<bool(const char* data, std::size_t size)>& sink);

    // Why the last call failed; empty after a successful one or at the end.
    const std::string& Error() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace engine
