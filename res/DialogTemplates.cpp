// SPDX-License-Identifier: BSD-3-Clause
#include "res/DialogTemplates.h"

#include "res/Resource.h"

#include "dialog/WinTypes.h"

using namespace win;

namespace {

// Holds WS_VISIBLE and no WS_CHILD bit, whatever the name suggests. Each control of both templates
// includes it, directly or through kEditStyle; a control without it would start hidden.
constexpr unsigned kChild = WS_VISIBLE;
// Shared by the two folder fields. ES_AUTOHSCROLL lets a path longer than the field scroll
// sideways instead of stopping the typing at its right edge.
constexpr unsigned kEditStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kChild;

// Positions and sizes are in dialog units, as x, y, width, height: the OK button ends at 178 + 50
// = 228, which leaves a margin of 7 in the width of 235. "#128" spells out the number of
// IDI_APP_ICON, so the two must change together. The version in the text is a literal, not taken
// from VersionInfo.h.
const DialogTemplate kAboutDialog{
    IDD_ABOUT_DIALOG,
    "About Vantrel",
    0,
    0,
    235,
    55,
    "MS Shell Dlg",
    8,
    DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    {
        {IDC_STATIC, ControlKind::Static, "#128", 11, 17, 20, 20, SS_ICON | kChild}, // icon IDI_APP_ICON
        {IDC_STATIC, ControlKind::Static, "Vantrel Version 1.0", 40, 10, 119, 8,
         SS_LEFT | SS_NOPREFIX | WS_GROUP | kChild},
        {IDOK, ControlKind::PushButton, "OK", 178, 7, 50, 16, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | kChild},
    },
};

// Each folder field and its "..." button share one row: same top, same
// height, and both fields start at the same place. The status line spans the
// dialog's inner width, so that its longest text ("DONE!  Could not remove
// source files/folders.") is never cut off.
const DialogTemplate kMainDialog{
    IDD_MAIN_DIALOG,
    "Vantrel",
    0,
    0,
    296,
    148,
    "MS Shell Dlg",
    8,
    DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    WS_EX_APPWINDOW,
    {
        {IDOK, ControlKind::PushButton, "Exit", 161, 121, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | kChild},
        {IDC_SOURCE_FOLDER, ControlKind::Edit, "", 78, 20, 182, 12, kEditStyle},
        {IDC_DEST_FOLDER, ControlKind::Edit, "", 78, 39, 182, 12, kEditStyle},
        {IDC_STATIC, ControlKind::GroupBox, "Source/Destination", 7, 7, 282, 53, BS_GROUPBOX | kChild},
        {IDC_STATIC, ControlKind::Static, "Source Folder:", 26, 22, 48, 8, SS_RIGHT | kChild},
        {IDC_STATIC, ControlKind::Static, "Destination Folder:", 12, 41, 62, 8, SS_RIGHT | kChild},
        {IDC_BROWSE_SOURCE, ControlKind::PushButton, "...", 266, 20, 13, 12, BS_PUSHBUTTON | WS_TABSTOP | kChild},
        {IDC_BROWSE_DEST, ControlKind::PushButton, "...", 266, 39, 13, 12, BS_PUSHBUTTON | WS_TABSTOP | kChild},
        {IDC_STATIC, ControlKind::GroupBox, "Options", 7, 61, 282, 39, BS_GROUPBOX | kChild},
        {IDC_RENAME, ControlKind::PushButton, "Rename", 85, 121, 50, 14,
         BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP | kChild},
        {IDC_STATUS, ControlKind::Static, "Idle...", 7, 105, 282, 8, SS_CENTER | kChild},
        {IDC_USE_DATE, ControlKind::CheckBox, "Use Date in Filenames (YYYY-MM-DD)", 17, 73, 135, 10,
         BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP | kChild},
        {IDC_DELETE_SOURCE, ControlKind::CheckBox, "Delete source upon completion", 17, 82, 129, 13,
         BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP | kChild},
    },
};

} // namespace

// The pointer leads to a constant with static storage, so the caller neither frees nor changes it.
const DialogTemplate* FindDialogTemplate(int id)
{
    switch (id) {
    case IDD_ABOUT_DIALOG: return &kAboutDialog;
    case IDD_MAIN_DIALOG: return &kMainDialog;
    // The numbers are shared with other resources: 101 lies between the two dialogs but is the
    // string IDS_ABOUT_MENU, so it ends here.
    default: return nullptr;
    }
}
