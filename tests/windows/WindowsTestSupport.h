// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Small helpers of the Windows suites: they look at the file system through
// Win32 itself, so that what the program did is seen as Windows sees it.

#include "platform/FileServices.h"
#include "platform/win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wintest {

using platform::win32::LongPath;

inline DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(LongPath(path).c_str());
}

inline bool Exists(const std::string& path)
{
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsReadOnly(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

inline void MakeReadOnly(const std::string& path)
{
    ::SetFileAttributesW(LongPath(path).c_str(), Attributes(path) | FILE_ATTRIBUTE_READONLY);
}

inline bool CreateFolder(const std::string& path)
{
    return ::CreateDirectoryW(LongPath(path).c_str(), nullptr) != 0;
}

// The names in `folder` as Windows stores them (UTF-16), hidden ones too, sorted.
inline std::vector<std::wstring> NamesOnDisk(const std::string& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW((LongPath(folder) + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

inline ULONGLONG LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

inline bool SetLastWriteTime(const std::string& path, ULONGLONG time)
{
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
    ::CloseHandle(file);
    return set;
}

// Bytes with a pattern that shows where a copy went wrong.
inline std::string Pattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return data;
}

} // namespace wintest
