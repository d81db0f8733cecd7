// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileSystemInfo.h"

#include "platform/FileServices.h" // windows.h, without the macros that clash with these names
#include "win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <atomic>

namespace platform {
namespace {

using win32::LongPath;

constexpr std::size_t kCommonNameMax = 255;

// `path` (a \\?\ path) without its last component; empty at a root.
std::wstring FolderAbove(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < 4)
        return std::wstring();
    return path.substr(0, slash + 1);
}

// The root of the volume that holds `path` ("\\?\C:\"), found through the
// nearest folder that exists; empty when there is none.
std::wstring VolumeRoot(const std::string& path)
{
    for (std::wstring wide = LongPath(path); !wide.empty(); wide = FolderAbove(wide)) {
        if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        wchar_t root[MAX_PATH + 1] = {};
        if (::GetVolumePathNameW(wide.c_str(), root, MAX_PATH))
            return root;
        return std::wstring();
    }
    return std::wstring();
}

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const std::wstring wide = LongPath(path);
    if (wide.empty())
        return false;
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}

} // namespace

NameLimit GetNameLimit(const std::string& folder)
{
    // NTFS, exFAT and FAT's long names all count UTF-16 units.
    NameLimit limit;
    limit.unit = NameUnit::Utf16Units;
    limit.maxLength = kCommonNameMax;
    const std::wstring root = VolumeRoot(folder.empty() ? "." : folder);
    DWORD maxComponent = 0;
    if (!root.empty() &&
        ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0) &&
        maxComponent > 0)
        limit.maxLength = maxComponent;
    return limit;
}

bool IgnoresLetterCase(const std::string&)
{
    // NTFS can be told to tell case apart, folder by folder, but Windows'
    // programs and the files' way back to other volumes expect it not to.
    return true;
}

bool QueryFreeSpace(const std::string& folder, FreeSpace& space)
{
    const std::wstring wide = LongPath(folder);
    ULARGE_INTEGER available{};
    if (wide.empty() || !::GetDiskFreeSpaceExW((wide + L"\\").c_str(), &available, nullptr, nullptr))
        return false;
    space.availableBytes = available.QuadPart;
    space.blockBytes = 1;
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    const std::wstring root = VolumeRoot(folder);
    if (!root.empty() &&
        ::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster > 0 && bytesPerSector > 0)
        space.blockBytes = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    return true;
}

bool IsWritableFolder(const std::string& folder)
{
    // Windows' access rules (inherited permissions, a read-only medium) are
    // known for sure only by trying: a hidden file that is gone again when
    // its handle closes.
    static std::atomic<unsigned> counter{0};
    const std::wstring wide = LongPath(folder);
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    const std::wstring probe = wide + L"\\.vantrel-write-check-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                               std::to_wstring(counter++);
    const HANDLE handle =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_EXISTS; // someone else's probe: it could be made
    ::CloseHandle(handle);
    return true;
}

bool OnSameFileSystem(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return Identify(a, first) && Identify(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber;
}

bool GetFileSize(const std::string& path, std::uint64_t& size)
{
    const std::wstring wide = LongPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace platform
