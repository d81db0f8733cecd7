// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/Menu.h"

#include "TextConvert.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

bool CMenu::AppendMenu(unsigned flags, unsigned id, const std::string& text)
{
    if (!m_hMenu)
        return false;
    // A separator carries neither id nor text, so both are passed as nothing whatever the caller
    // gave.
    if (flags & MF_SEPARATOR)
        return ::AppendMenuW(m_hMenu, flags, 0, nullptr) != 0;
    return ::AppendMenuW(m_hMenu, flags, id, ToWide(text).c_str()) != 0;
}

int CMenu::GetMenuItemCount() const
{
    return m_hMenu ? ::GetMenuItemCount(m_hMenu) : -1;
}

int CMenu::GetMenuItemID(int position) const
{
    // Positions count from 0, so in a menu of three items 3 is already out of range and gives -1.
    if (!m_hMenu || position < 0 || position >= GetMenuItemCount())
        return -1;
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_ID;
    if (!::GetMenuItemInfoW(m_hMenu, static_cast<UINT>(position), TRUE, &item))
        return -1;
    // Separators report 0, which callers can tell from the -1 of a bad position or a failed query.
    return (item.fType & MFT_SEPARATOR) ? 0 : static_cast<int>(item.wID);
}

std::string CMenu::GetMenuString(int position) const
{
    if (!m_hMenu || position < 0 || position >= GetMenuItemCount())
        return std::string();
    // Holds 255 characters and the terminator; longer texts are cut. If the call copies nothing,
    // the zeroed buffer yields an empty string.
    wchar_t text[256] = {};
    ::GetMenuStringW(m_hMenu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return ToUtf8(text);
}
