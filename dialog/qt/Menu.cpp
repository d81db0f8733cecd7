// SPDX-License-Identifier: BSD-3-Clause
#include "Menu.h"

#include "TextConvert.h"

#include "dialog/Menu.h"
#include "dialog/WinTypes.h"

#include <QAction>
#include <QMenu>

// Fills and reads a menu whose only record of its items is the QMenu's action list. Appending
// stores a command's id as the action's data, and CommandIdOf reads it back. Positions count
// separators too, since those are actions as well.
bool CMenu::AppendMenu(unsigned flags, unsigned id, const std::string& text)
{
    if (!m_hMenu)
        return false;
    if (flags & win::MF_SEPARATOR) {
        m_hMenu->addSeparator();
        return true;
    }
    QAction* action = m_hMenu->addAction(ToQString(text));
    action->setData(id);
    return true;
}

int CMenu::GetMenuItemCount() const
{
    return m_hMenu ? static_cast<int>(m_hMenu->actions().size()) : -1;
}

int CMenu::GetMenuItemID(int position) const
{
    if (!m_hMenu || position < 0 || position >= m_hMenu->actions().size())
        return -1;
    const QAction* action = m_hMenu->actions().at(position);
    // A separator reports 0, which sets it apart from the -1 of a bad position.
    return action->isSeparator() ? 0 : static_cast<int>(CommandIdOf(action));
}

std::string CMenu::GetMenuString(int position) const
{
    if (!m_hMenu || position < 0 || position >= m_hMenu->actions().size())
        return std::string();
    return ToStdString(m_hMenu->actions().at(position)->text());
}

// Gives 0 for a null action and for one that carries no number.
unsigned CommandIdOf(const QAction* action)
{
    return action ? action->data().toUInt() : 0;
}
