// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QMenu;

// The handles in Qt's terms: any widget stands for a window, a window handle
// is the widget itself, and an icon is a QIcon (every size in one object).
// A control's handle object follows the control's life.
using CWnd = QWidget;
using HWND = QWidget*;
using HICON = QIcon;
using HMENU = QMenu*;
using ControlHandle = QPointer<QWidget>;
