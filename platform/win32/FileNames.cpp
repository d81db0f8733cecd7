// SPDX-License-Identifier: BSD-3-Clause
#include "platform/FileNames.h"
#include "platform/WindowsNames.h"

#include "win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

// Makes locale-independent upper-case keys, under which names differing only in letter case match,
// and leaves display and component checks to the Windows name rules.
std::string FileNameKey(const std::string& name)
{
    std::wstring wide;
    // LCMapStringEx fails on a zero length, so an empty name is returned early as its own key.
    if (name.empty() || !win32::ToUtf16(name, wide))
        return name;
    const int size = static_cast<int>(wide.size());
    // With no buffer this call only measures; the explicit size keeps a terminating NUL out of the
    // count.
    const int length =
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, nullptr, 0, nullptr, nullptr, 0);
    if (length <= 0)
        return name;
    std::wstring upper(static_cast<std::size_t>(length), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), length, nullptr, nullptr,
                    0);
    return win32::ToUtf8(upper);
}

std::string ShownFileName(const std::string& name)
{
    return WindowsSafeName(name);
}

bool IsPlainPathComponent(const std::string& component)
{
    return IsPlainWindowsName(component);
}

} // namespace platform
