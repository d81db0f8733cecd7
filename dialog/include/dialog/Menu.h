// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

#include <string>

// A handle on a menu whose items carry numeric command ids, such as a
// window's system menu. It does not own the menu.
class CMenu
{
public:
    CMenu() = default;
    explicit CMenu(HMENU menu) : m_hMenu(menu) {}

    HMENU GetSafeHmenu() const { return m_hMenu; }

    // MF_SEPARATOR appends a separator; MF_STRING a text item with `id`.
    // "&" marks the item's access key.
    bool AppendMenu(unsigned flags, unsigned id = 0, const std::string& text = std::string());

    int GetMenuItemCount() const;
    // The item's command id; 0 for a separator, -1 when there is no such item.
    int GetMenuItemID(int position) const;
    std::string GetMenuString(int position) const;

    HMENU m_hMenu = nullptr;
};
