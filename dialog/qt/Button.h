// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QPointer>

#include <QAbstractButton>

// A handle on a button control of a dialog (push button or check box),
// bound by DDX_Control. It does not own the control; the dialog does.
class CButton
{
public:
    void Attach(QAbstractButton* button) { m_button = button; }
    QAbstractButton* GetControl() const { return m_button; }
    bool IsBound() const { return !m_button.isNull(); }

    // Enables or disables the control; returns whether it was disabled before.
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;

private:
    QPointer<QAbstractButton> m_button;
};
