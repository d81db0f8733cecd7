// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/Button.h"

#include "dialog/win32/Wnd.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

void CButton::Attach(HWND button)
{
    m_control = button;
}

HWND CButton::GetSafeHwnd() const
{
    return m_control;
}

bool CButton::EnableWindow(bool enable)
{
    return CWnd(m_control).EnableWindow(enable);
}

bool CButton::IsWindowEnabled() const
{
    return CWnd(m_control).IsWindowEnabled();
}

int CButton::GetCheck() const
{
    return m_control && ::SendMessageW(m_control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (m_control)
        ::SendMessageW(m_control, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
}
