// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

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
