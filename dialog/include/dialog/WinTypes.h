// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// The numeric vocabulary of the dialog layer: command results, messages,
// notifications, window and control styles, message-box and folder-picker
// flags. The values are the classic Windows ones, so that templates and
// handlers read the same as in any dialog program of that family.
namespace win {

// Dialog results and standard control ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

// Messages a message map can bind, and those the dialog sends itself.
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_ICONERASEBKGND = 0x0027;
inline constexpr unsigned WM_QUERYDRAGICON = 0x0037;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;

// Control notifications (carried by WM_COMMAND).
inline constexpr unsigned BN_CLICKED = 0;

// System commands; the low four bits are the window system's own.
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_COMMAND_MASK = 0xFFF0;

// Window styles.
inline constexpr unsigned WS_POPUP = 0x80000000u;
inline constexpr unsigned WS_VISIBLE = 0x10000000u;
inline constexpr unsigned WS_DISABLED = 0x08000000u;
inline constexpr unsigned WS_CAPTION = 0x00C00000u;
inline constexpr unsigned WS_BORDER = 0x00800000u;
inline constexpr unsigned WS_SYSMENU = 0x00080000u;
inline constexpr unsigned WS_GROUP = 0x00020000u;
inline constexpr unsigned WS_TABSTOP = 0x00010000u;
inline constexpr unsigned WS_MINIMIZEBOX = 0x00020000u; // only meaningful on a dialog
inline constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u; // only meaningful on a dialog
inline constexpr unsigned WS_EX_APPWINDOW = 0x00040000u;

// Dialog styles.
inline constexpr unsigned DS_SETFONT = 0x40u;
inline constexpr unsigned DS_MODALFRAME = 0x80u;
inline constexpr unsigned DS_FIXEDSYS = 0x08u;
inline constexpr unsigned DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Button styles.
inline constexpr unsigned BS_PUSHBUTTON = 0x0u;
inline constexpr unsigned BS_DEFPUSHBUTTON = 0x1u;
inline constexpr unsigned BS_AUTOCHECKBOX = 0x3u;
inline constexpr unsigned BS_GROUPBOX = 0x7u;

// Edit styles.
inline constexpr unsigned ES_LEFT = 0x0u;
inline constexpr unsigned ES_AUTOHSCROLL = 0x80u;

// Static styles.
inline constexpr unsigned SS_LEFT = 0x0u;
inline constexpr unsigned SS_CENTER = 0x1u;
inline constexpr unsigned SS_RIGHT = 0x2u;
inline constexpr unsigned SS_ICON = 0x3u;
inline constexpr unsigned SS_TYPEMASK = 0x1Fu;
inline constexpr unsigned SS_NOPREFIX = 0x80u;

// Message-box types.
inline constexpr unsigned MB_OK = 0x0u;
inline constexpr unsigned MB_ICONERROR = 0x10u;
inline constexpr unsigned MB_ICONMASK = 0xF0u;

// Menu item flags.
inline constexpr unsigned MF_STRING = 0x0u;
inline constexpr unsigned MF_SEPARATOR = 0x800u;

// Folder-picker flags and callback messages.
inline constexpr unsigned BIF_RETURNONLYFSDIRS = 0x1u;
inline constexpr unsigned BIF_DONTGOBELOWDOMAIN = 0x2u;
inline constexpr unsigned BIF_STATUSTEXT = 0x4u;
inline constexpr unsigned BIF_NEWDIALOGSTYLE = 0x40u;
inline constexpr unsigned BIF_NONEWFOLDERBUTTON = 0x200u;
inline constexpr unsigned BFFM_INITIALIZED = 1;

// System metrics.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

} // namespace win
