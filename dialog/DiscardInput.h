// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The dialog layer's DiscardInput of this platform's backend: Win32 itself on
// Windows, Qt Widgets elsewhere.
#ifdef _WIN32
#include "win32/DiscardInput.h"
#else
#include "qt/DiscardInput.h"
#endif
