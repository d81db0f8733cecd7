// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// Whether DCMTK's data dictionary is loaded. Without it, files with implicit
// value representation read wrongly and names come out silently wrong, so
// front ends refuse to run.
bool IsDicomDictionaryLoaded();

// Which of DCMTK's diagnostics reach the standard error stream.
enum class ToolkitMessages
{
    None,              // the front end tells of unreadable headers itself, naming the file
    Errors,            // errors only
    ErrorsAndWarnings, // also the warnings about files read with faults
};

// Sends DCMTK's diagnostics to the standard error stream as `shown` says.
// Whatever is shown, the errors met while an image's header is read are
// noted for that image (ToolkitErrors.h).
void ConfigureDicomLogging(ToolkitMessages shown);
