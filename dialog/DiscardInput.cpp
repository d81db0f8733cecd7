// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/DiscardInput.h"

// Drops the pending input as the scope ends, on exceptions too.
DiscardInputScope::~DiscardInputScope()
{
    DiscardPendingInput();
}
