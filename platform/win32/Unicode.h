// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>
#include <vector>

// Text inside the program is UTF-8; Windows takes and gives UTF-16. These
// convert at that boundary.
namespace platform::win32 {

// False when `utf8` is not valid UTF-8: such a name has no Windows form.
bool ToUtf16(const std::string& utf8, std::wstring& utf16);

// Unpaired surrogates (possible in NTFS names) become U+FFFD.
std::string ToUtf8(const std::wstring& utf16);
std::string ToUtf8(const wchar_t* utf16);

// The path in the form Win32 takes beyond MAX_PATH: made absolute against
// the current folder (GetFullPathNameW, which also turns '/' into '\'),
// then given the \\?\ prefix (\\?\UNC\ for a share). Empty when the path is
// empty or not valid UTF-8.
std::wstring LongPath(const std::string& utf8);

// The command line's arguments in UTF-8, from wmain's UTF-16 ones; argv()
// ends with a null pointer like a C argv.
class Utf8Arguments
{
public:
    Utf8Arguments(int argc, wchar_t** argv);
    int argc() const { return static_cast<int>(m_arguments.size()); }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};

} // namespace platform::win32
