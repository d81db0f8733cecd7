// SPDX-License-Identifier: BSD-3-Clause
#include "platform/ReadOnlyFile.h"

#include "win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>

namespace platform {

// Reads a disk file at chosen offsets without changing it. Open puts the handle and the size into
// the state that Size and ReadAt use, and the state closes the handle when it is destroyed. Other
// programs may write, rename or delete the file meanwhile, so the size is the one found at Open.
struct ReadOnlyFile::State
{
    HANDLE file = INVALID_HANDLE_VALUE;
    std::uint64_t size = 0;

    ~State()
    {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
    }
};

ReadOnlyFile::ReadOnlyFile() : m_state(std::make_unique<State>())
{
}

ReadOnlyFile::~ReadOnlyFile() = default;

bool ReadOnlyFile::Open(const std::string& path)
{
    const std::wstring wide = win32::LongPath(path);
    if (wide.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Owns the new handle from here on, so each early return closes it.
    State opened;
    opened.file = file;
    LARGE_INTEGER size{};
    // Pipes and consoles also open by name, but have no fixed size and cannot be read by offset.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    if (!::GetFileSizeEx(file, &size))
        return false;
    // Swapped only once nothing can fail: a failed Open leaves the former file in use, and after a
    // successful one opened closes it.
    std::swap(m_state->file, opened.file);
    m_state->size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::uint64_t ReadOnlyFile::Size() const
{
    return m_state->size;
}

std::ptrdiff_t ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
{
    OVERLAPPED at{};
    // The offset travels in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // At most 1 GiB is read per call, so the count returned can be less than size before the
    // file's end.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t(1) << 30));
    if (::ReadFile(m_state->file, buffer, wanted, &got, &at))
        return static_cast<std::ptrdiff_t>(got);
    // Reading from the end of the file on is no error: there is nothing more.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

} // namespace platform
