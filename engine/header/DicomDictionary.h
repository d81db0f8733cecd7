// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/ToolkitMessages.h"

namespace engine {

// Whether DCMTK's data dictionary is loaded. Without it, files with implicit
// value representation read wrongly and names come out silently wrong, so
// front ends refuse to run.
bool IsDicomDictionaryLoaded();

// Sends DCMTK's diagnostics to the standard error stream as `shown` says.
// Whatever is shown, the errors met while an image's header is read are
// noted for that image (ToolkitErrors.h).
void ConfigureDicomLogging(ToolkitMessages shown);

} // namespace engine
