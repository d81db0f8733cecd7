// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Whether DCMTK's data dictionary is loaded. Without it, files with implicit
// value representation read wrongly and names come out silently wrong, so
// front ends refuse to run.
bool IsDicomDictionaryLoaded();

// DCMTK writes its diagnostics to the standard error stream: errors only, or
// warnings too when `verbose`.
void ConfigureDicomLogging(bool verbose);
