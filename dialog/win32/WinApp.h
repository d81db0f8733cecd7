// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

// The module whose resources the dialogs and icons come from: the program.
HINSTANCE AfxGetInstanceHandle();
