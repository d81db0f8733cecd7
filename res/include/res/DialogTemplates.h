// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/DialogTemplate.h"

// The templates of the About box (IDD_ABOUT_DIALOG) and the main dialog
// (IDD_MAIN_DIALOG); null for any other number.
const DialogTemplate* FindDialogTemplate(int id);
