// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/Button.h"

#include <QAbstractButton>

namespace {

// Lets a dialog's button handle outlive its widget: Attach keeps a control that Qt clears when the
// widget is destroyed or was no button, and the other methods then answer false or 0 or do
// nothing.
QAbstractButton* ButtonOf(const ControlHandle& control)
{
    return qobject_cast<QAbstractButton*>(control.data());
}

} // namespace

void CButton::Attach(HWND button)
{
    m_control = qobject_cast<QAbstractButton*>(button);
}

HWND CButton::GetSafeHwnd() const
{
    return m_control.data();
}

bool CButton::EnableWindow(bool enable)
{
    if (!m_control)
        return false;
    // Read before setEnabled, because the result reports the earlier state.
    const bool wasDisabled = !m_control->isEnabled();
    m_control->setEnabled(enable);
    return wasDisabled;
}

bool CButton::IsWindowEnabled() const
{
    return m_control && m_control->isEnabled();
}

int CButton::GetCheck() const
{
    const QAbstractButton* button = ButtonOf(m_control);
    return button && button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (QAbstractButton* button = ButtonOf(m_control))
        button->setChecked(check != 0);
}
