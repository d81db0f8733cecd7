// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The Win32 handle types, declared as <windows.h> declares them (STRICT), so
// that the dialog layer's headers can name them without pulling in
// <windows.h> and its macros (SendMessage, AppendMenu, IDOK...), which would
// clash with the dialog layer's own names in the program's code.
struct HWND__;
struct HICON__;
struct HDC__;
struct HMENU__;
struct HINSTANCE__;
typedef HWND__* HWND;
typedef HICON__* HICON;
typedef HDC__* HDC;
typedef HMENU__* HMENU;
typedef HINSTANCE__* HINSTANCE;

class CWnd; // win32/Wnd.h
using ControlHandle = HWND;
