// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

// A handle on a button control of a dialog (push button or check box),
// bound by DDX_Control. It does not own the control; the dialog does.
class CButton
{
public:
    // Binds the handle to `button`; a control that is no button leaves it unbound.
    void Attach(HWND button);
    HWND GetSafeHwnd() const;
    bool IsBound() const { return GetSafeHwnd() != nullptr; }

    // Enables or disables the control; returns whether it was disabled before.
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;

    // The check state of a check box: 1 checked, 0 not.
    int GetCheck() const;
    void SetCheck(int check);

private:
    ControlHandle m_control{};
};
