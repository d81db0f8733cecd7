// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// <windows.h> and the shell and common-control headers, for the backend's own
// sources only. The macros that name a function's A or W form are removed
// where the dialog layer has a member of that name; the W forms are called
// explicitly.
#include "platform/win32/WindowsApi.h"
// The others need <windows.h> first.
#include <commctrl.h>
#include <shlobj.h>

#undef SendMessage
#undef AppendMenu
#undef GetMenuString
#undef LoadIcon
#undef MessageBox
#undef GetWindowText
#undef SetWindowText
