// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The dialog layer's WinApp of this platform's backend: Win32 itself on
// Windows, Qt Widgets elsewhere.
#ifdef _WIN32
#include "win32/WinApp.h"
#else
#include "qt/WinApp.h"
#endif
