// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// <windows.h> as the Windows sources take it (the platform layer's and the
// dialog layer's Win32 backend): without the rarely used parts and without
// the min and max macros. Only the explicit W forms of its functions are
// called.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
