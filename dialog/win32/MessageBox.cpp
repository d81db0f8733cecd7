// SPDX-License-Identifier: BSD-3-Clause
// Message boxes on Win32: MessageBoxW, the details after an empty line.
#include "TextConvert.h"
#include "dialog/win32/Wnd.h"

#include "dialog/Toolkit.h"
#include "dialog/WinApp.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

std::string toolkit::MessageBoxCaption()
{
    const CWinApp* application = AfxGetApp();
    return application ? application->m_pszAppName : std::string();
}

int toolkit::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type, CWnd* owner,
                            const std::string& details)
{
    const std::string shown = details.empty() ? text : text + "\n\n" + details;
    const int answer =
        ::MessageBoxW(owner ? owner->m_hWnd : nullptr, ToWide(shown).c_str(), ToWide(caption).c_str(), type);
    return answer != 0 ? answer : IDOK;
}
