// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <vector>

// A dialog described as data, the way a resource script describes it: the
// window's caption, size and styles, and each control with its id, kind,
// text, rectangle in dialog units and styles, in tab order.
enum class ControlKind
{
    PushButton, // BS_PUSHBUTTON or BS_DEFPUSHBUTTON
    CheckBox,   // BS_AUTOCHECKBOX
    GroupBox,   // BS_GROUPBOX
    Edit,       // single-line edit field
    Static,     // text (SS_LEFT, SS_CENTER, SS_RIGHT) or icon (SS_ICON)
};

struct ControlTemplate
{
    int id; // -1 (IDC_STATIC) for a control no code addresses
    ControlKind kind;
    const char* text; // caption; for an SS_ICON static "#<id>", icon <id> of the resources
    int x, y, cx, cy; // dialog units
    unsigned style;   // WS_* with the kind's own BS_*/ES_*/SS_* bits
};

struct DialogTemplate
{
    int id;
    const char* caption;
    int x, y, cx, cy;     // dialog units; x = y = 0 lets the dialog be centred
    const char* fontName; // kept for the record; the desktop's UI font stands for it
    int fontPointSize;
    unsigned style;
    unsigned exStyle;
    std::vector<ControlTemplate> controls;
};
