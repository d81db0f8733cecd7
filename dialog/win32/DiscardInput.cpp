// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/DiscardInput.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

void DiscardPendingInput()
{
    struct Range
    {
        UINT first;
        UINT last;
    };
    static constexpr Range kInput[] = {
        {WM_KEYFIRST, WM_KEYLAST},
        {WM_MOUSEFIRST, WM_MOUSELAST},
        {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}, // the title bar, the frame, the close box
    };
    MSG message{};
    for (const Range& range : kInput)
        while (::PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE)) {
        }
}
