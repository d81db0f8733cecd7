// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/win32/Wnd.h"

#include "TextConvert.h"
#include "Win32.h"

bool CWnd::EnableWindow(bool enable)
{
    // False means either that the window was enabled before or that there is no window.
    return m_hWnd && ::EnableWindow(m_hWnd, enable ? TRUE : FALSE) != 0;
}

bool CWnd::IsWindowEnabled() const
{
    return m_hWnd && ::IsWindowEnabled(m_hWnd) != 0;
}

bool CWnd::IsWindowVisible() const
{
    return m_hWnd && ::IsWindowVisible(m_hWnd) != 0;
}

std::string CWnd::GetWindowText() const
{
    if (!m_hWnd)
        return std::string();
    // The extra character is room for the terminator GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    // The reported length may exceed the real one, so the string is cut to the count actually
    // copied, without the terminator.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
    return ToUtf8(text);
}

void CWnd::SetWindowText(const std::string& text)
{
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, ToWide(text).c_str());
}
