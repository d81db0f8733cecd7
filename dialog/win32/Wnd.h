// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Handles.h"

#include <string>

// A handle on a window: the dialog itself or one of its controls. It does
// not own the window.
class CWnd
{
public:
    CWnd() = default;
    explicit CWnd(HWND window) : m_hWnd(window) {}
    virtual ~CWnd() = default;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Enables or disables the window; returns whether it was disabled before.
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    bool IsWindowVisible() const;

    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);

    HWND m_hWnd = nullptr;
};

// A push button or check box of a dialog, bound by DDX_Control.
class CButton : public CWnd
{
public:
    void Attach(HWND button) { m_hWnd = button; }
    bool IsBound() const { return m_hWnd != nullptr; }

    int GetCheck() const;
    void SetCheck(int check);
};
