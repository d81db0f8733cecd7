// SPDX-License-Identifier: BSD-3-Clause
#include "Button.h"

#include <QAbstractButton>

bool CButton::EnableWindow(bool enable)
{
    if (!m_button)
        return false;
    const bool wasDisabled = !m_button->isEnabled();
    m_button->setEnabled(enable);
    return wasDisabled;
}

bool CButton::IsWindowEnabled() const
{
    return m_button && m_button->isEnabled();
}
