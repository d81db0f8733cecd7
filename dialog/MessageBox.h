// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The dialog layer's MessageBox of this platform's backend: Win32 itself on
// Windows, Qt Widgets elsewhere.
#ifdef _WIN32
#include "win32/MessageBox.h"
#else
#include "qt/MessageBox.h"
#endif
