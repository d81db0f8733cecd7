// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The dialog layer's Dialog of this platform's backend: Win32 itself on
// Windows, Qt Widgets elsewhere.
#ifdef _WIN32
#include "win32/Dialog.h"
#else
#include "qt/Dialog.h"
#endif
