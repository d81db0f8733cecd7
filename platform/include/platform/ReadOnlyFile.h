// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A regular file opened for reading at any offset, such as an archive whose
// reader jumps between its parts. The path is UTF-8 on every system; a
// final symbolic link is followed, as for any file the user names.
class ReadOnlyFile
{
public:
    ReadOnlyFile();
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False, with the reason for LastErrorText(), when the file cannot be
    // opened or is not a regular file.
    bool Open(const std::string& path);

    // The size the file had when it was opened.
    std::uint64_t Size() const;

    // Reads up to `size` bytes from `offset` into `buffer`: the count read,
    // 0 at the end of the file, -1 on an error (LastErrorText says why).
    std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
