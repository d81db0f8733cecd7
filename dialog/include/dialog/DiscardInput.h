// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// A handler that works synchronously (a whole run inside a click) processes
// no input meanwhile, but the window system keeps what the user clicks and
// types, and the dialog would carry it out once the handler returns: a second
// run, or the program ending before the user has seen the result.
//
// A DiscardInputScope around such work drops that input when the scope ends:
// the mouse buttons, keys, the wheel and the clicks on the title bar and
// frame (the close box) that arrived while it lived are discarded. Painting
// and every other message are delivered as usual.
class DiscardInputScope
{
public:
    DiscardInputScope() = default;
    ~DiscardInputScope();
    DiscardInputScope(const DiscardInputScope&) = delete;
    DiscardInputScope& operator=(const DiscardInputScope&) = delete;
};

// Drops the user input the window system holds for the program; what else it
// holds is kept and delivered.
void DiscardPendingInput();
