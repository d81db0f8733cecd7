// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/DialogTemplate.h"

#include <cstdint>
#include <vector>

// The dialog template as the Win32 dialog manager reads it from memory: an
// extended template (DLGTEMPLATEEX) with the template's caption, styles, size
// and font, followed by one DLGITEMTEMPLATEEX per control in tab order.
// Controls are children of the dialog; an icon static whose text is "#<id>"
// shows icon <id> of the program's resources. The words start on a
// four-byte boundary, as the dialog manager requires.
std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate& dialogTemplate);

// The window class ordinal of a control kind: button, edit or static.
std::uint16_t ControlClassOrdinal(ControlKind kind);
