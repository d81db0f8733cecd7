// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Resource numbers: dialog templates, strings, icons, controls and commands.

#include "dialog/WinTypes.h"

// "Exit" in the main dialog and "OK" in the About box.
using win::IDOK;

// Dialog templates.
inline constexpr int IDD_ABOUT_DIALOG = 100;
inline constexpr int IDD_MAIN_DIALOG = 102;

// Strings.
inline constexpr int IDS_ABOUT_MENU = 101;

// Icons.
inline constexpr int IDI_APP_ICON = 128;

// Controls of the main dialog.
inline constexpr int IDC_SOURCE_FOLDER = 1000;
inline constexpr int IDC_DEST_FOLDER = 1001;
inline constexpr int IDC_BROWSE_SOURCE = 1002;
inline constexpr int IDC_BROWSE_DEST = 1003;
inline constexpr int IDC_RENAME = 1004;
inline constexpr int IDC_STATUS = 1007;
inline constexpr int IDC_USE_DATE = 1008;
inline constexpr int IDC_DELETE_SOURCE = 1009;

// The system-menu command of the About entry; its low four bits are zero.
inline constexpr unsigned IDM_ABOUT = 0x10;

// The Qt resource that holds icon 128, every size and colour depth in one
// file (on Windows, icon 128 of the program's resources).
inline constexpr const char* kAppIconResource = ":/vantrel/128.ico";
