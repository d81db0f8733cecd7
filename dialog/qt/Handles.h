// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QIcon>
#include <QWidget>

// What the program's code names as a window and an icon handle, in Qt's
// terms: any widget stands for a window, and an icon is a QIcon (every size
// in one object).
using CWnd = QWidget;
using HICON = QIcon;
