// SPDX-License-Identifier: BSD-3-Clause
#pragma once

class QAction;

// The command id an item of a CMenu carries.
unsigned CommandIdOf(const QAction* action);
