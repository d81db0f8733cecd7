// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// A handler that works synchronously (a whole run inside a click) processes
// no messages meanwhile, but Windows queues what the user clicks and types,
// and the dialog would carry it out once the handler returns: a second run,
// or the program ending before the user has seen the result.
//
// A DiscardInputScope around such work drops that input when the scope ends:
// the keyboard and mouse messages queued for the thread meanwhile, those of
// the title bar and frame (the close box) included, are removed unread.
// Painting and every other message stay queued.
class DiscardInputScope
{
public:
    DiscardInputScope() = default;
    ~DiscardInputScope();
    DiscardInputScope(const DiscardInputScope&) = delete;
    DiscardInputScope& operator=(const DiscardInputScope&) = delete;
};

// Removes the keyboard and mouse messages queued for this thread.
void DiscardPendingInput();
