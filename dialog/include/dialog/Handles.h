// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>

// The handle types the dialog layer's API names: CWnd (a window), HWND (a
// window or control), HICON, HMENU, and ControlHandle (what a control's
// handle object keeps). Each backend says what they are in its toolkit; an
// HICON may be an icon object rather than a pointer, so it is passed by
// reference.
#ifdef _WIN32
#include "dialog/win32/Handles.h"
#else
#include "dialog/qt/Handles.h"
#endif

// A message's parameters and result, pointer-sized as on 64-bit Windows.
using MessageWParam = std::uintptr_t;
using MessageLParam = std::intptr_t;
using MessageResult = std::intptr_t;
