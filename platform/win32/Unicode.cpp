// SPDX-License-Identifier: BSD-3-Clause
#include "win32/Unicode.h"

#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

// Converts text between UTF-8 and the UTF-16 of Win32, and builds on that to make full file paths
// and a UTF-8 argument list. Invalid UTF-8 makes ToUtf16 return false, whereas ToUtf8 puts a
// replacement character for a lone surrogate. LongPath reports failure as an empty string, so its
// callers must test for that.
bool ToUtf16(const std::string& utf8, std::wstring& utf16)
{
    utf16.clear();
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    utf16.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16.data(), length) == length;
}

std::string ToUtf8(const wchar_t* utf16)
{
    return ToUtf8(std::wstring(utf16 ? utf16 : L""));
}

std::string ToUtf8(const std::wstring& utf16)
{
    if (utf16.empty())
        return std::string();
    const int size = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring LongPath(const std::string& utf8)
{
    std::wstring path;
    // A NUL would end the path early inside Win32: the name is not one.
    if (utf8.empty() || !ToUtf16(utf8, path) || path.find(L'\0') != std::wstring::npos)
        return std::wstring();
    // Win32 takes such a path literally, so it is not made absolute or tidied here.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return std::wstring();
    std::wstring full(size, L'\0');
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The first call counts the closing NUL, the second does not: "C:\a" gives 5, then 4. A result
    // of 5 or more here means the full path grew in between, as when the current folder changes.
    if (size == 0 || size >= full.size())
        return std::wstring();
    full.resize(size);
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return full; // a device, such as \\.\COM1
    // A network path needs its own form: "\\server\share\f" becomes "\\?\UNC\server\share\f".
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

Utf8Arguments::Utf8Arguments(int argc, wchar_t** argv)
{
    for (int i = 0; i < argc; ++i)
        m_arguments.push_back(ToUtf8(argv[i]));
    // Pointers are taken only once all strings are in place: a growing vector moves them, and a
    // short string carries its characters with it.
    for (std::string& argument : m_arguments)
        m_pointers.push_back(argument.data());
    // Ends the list with a null pointer, as argv does.
    m_pointers.push_back(nullptr);
}

} // namespace platform::win32
