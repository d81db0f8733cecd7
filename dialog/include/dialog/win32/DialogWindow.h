// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/win32/Wnd.h"

#include "dialog/DialogTemplate.h"
#include "dialog/Handles.h"
#include "dialog/Menu.h"

#include <cstdint>
#include <vector>

class CDialog;

// The toolkit's part of a CDialog on Win32: the window the dialog manager
// builds from the template in memory, and the one dialog procedure that
// hands its messages to the dialog.
class DialogWindow : public CWnd
{
public:
    ~DialogWindow() override;

    // The result EndDialog gave a dialog made by Create.
    int Result() const { return m_result; }

protected:
    DialogWindow(const DialogTemplate& dialogTemplate, CWnd* parent);

    CDialog& Dialog();
    // The dialog procedure's work for one message; true when handled.
    bool HandleMessage(unsigned message, MessageWParam wParam, MessageLParam lParam, MessageResult& result);
    bool HandleInitDialog(HWND window);
    HWND OwnerWindow() const;

    std::vector<std::uint32_t> m_templateData;
    CWnd* m_parent;
    CMenu m_systemMenu;
    unsigned m_defaulting = 0; // the message Default passes to the dialog manager
    bool m_modal = false;
    int m_result = 0;

private:
    friend struct DialogProcedure;
};

// The system's metrics, straight from Windows (SM_CXICON, SM_CYICON...),
// declared as <windows.h> declares it.
extern "C" __declspec(dllimport) int __stdcall GetSystemMetrics(int index);
