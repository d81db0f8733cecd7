// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// Which of DCMTK's diagnostics reach the standard error stream.
enum class ToolkitMessages
{
    None,              // the front end tells of unreadable headers itself, naming the file
    Errors,            // errors only
    ErrorsAndWarnings, // also the warnings about files read with faults
};

} // namespace engine
