// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "record/Manifest.h"

#include "engine/UndoReport.h"

#include <string>

namespace engine {

// Undoes the run that the manifest at `manifestPath` records: moved and
// renamed images go back to their sources (in folders made again where
// needed), copies are deleted while their sources are there unchanged,
// DICOMDIRs come back from the copies the run kept, and the folders the run
// made in the destination go once empty. Duplicates and images an earlier
// run had transferred are left alone.
//
// Every file is checked first (size and SHA-256): when one is missing,
// changed or in the way, nothing is done unless `force`, which undoes the
// others. A copy is never deleted while its source is gone or changed, and
// nothing replaces a file. Images found back at their sources count as
// undone already, so that an undo that stopped finishes when run again.
// `dryRun` checks alike and reports the steps it would take, changing
// nothing.
UndoOutcome UndoRun(const std::string& manifestPath, bool force, bool dryRun, UndoReport& report);

// The same for a manifest already read, which lay in `manifestFolder`.
UndoOutcome UndoManifest(const Manifest& manifest, const std::string& manifestFolder, bool force, bool dryRun,
                         UndoReport& report);

} // namespace engine
