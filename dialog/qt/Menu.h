// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QPointer>

#include <string>

#include <QMenu>

// A handle on a popup menu whose items carry numeric command ids. It does
// not own the menu.
class CMenu
{
public:
    CMenu() = default;
    explicit CMenu(QMenu* menu) : m_menu(menu) {}

    QMenu* GetMenu() const { return m_menu; }

    // MF_SEPARATOR appends a separator; MF_STRING a text item with `id`.
    // "&" marks the item's access key.
    bool AppendMenu(unsigned flags, unsigned id = 0, const std::string& text = std::string());

    int GetMenuItemCount() const;
    // The item's command id; 0 for a separator, -1 when there is no such item.
    int GetMenuItemID(int position) const;
    std::string GetMenuString(int position) const;

private:
    QPointer<QMenu> m_menu;
};

// The id an action of such a menu carries.
unsigned CommandIdOf(const class QAction* action);
