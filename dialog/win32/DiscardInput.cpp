// SPDX-License-Identifier: BSD-3-Clause
#include "DiscardInput.h"

#include "Win32.h"

DiscardInputScope::~DiscardInputScope()
{
    DiscardPendingInput();
}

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
