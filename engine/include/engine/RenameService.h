// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/RunFeedback.h"
#include "engine/RunOutcome.h"
#include "engine/RunPlan.h"
#include "engine/RunSettings.h"
#include "engine/ToolkitMessages.h"
#include "engine/UndoReport.h"
#include "engine/VerifyReport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// What stands in the way of a run's destination folder, as far as it can be
// known before any file is written.
struct DestinationCheck
{
    bool missing = false;     // no such folder
    bool notAFolder = false;  // something else has the name
    bool notWritable = false; // this user may not create files there
    // The free space is known and smaller than the copies need.
    bool lacksSpace = false;
    std::uint64_t neededBytes = 0;
    std::uint64_t availableBytes = 0;

    bool Passes() const { return !missing && !notAFolder && !notWritable && !lacksSpace; }
};

// The engine's one door for the front ends: everything before a run (the
// toolkit check, finding the source folder's DICOMDIR, the run's settings),
// the run itself and the dry-run plan. It keeps nothing between calls: each
// run's records go with the run.
class RenameService
{
public:
    // Which of the toolkit's diagnostics reach the standard error stream.
    // Headers it could not read are told through RunFeedback::ShowWarning
    // whatever is chosen.
    static void ConfigureToolkitLogging(ToolkitMessages shown);

    // Whether the toolkit can read image headers correctly: without its data
    // dictionary, files with implicit value representation would get wrong
    // names. When not, `problem` is the message to show.
    static bool ToolkitReady(std::string& problem);

    // The DICOMDIR file of `folder` when it holds one that opens for reading
    // (also "dicomdir" or "DICOMDIR;1" as a CD may show it); else empty.
    static std::string FindDicomDir(const std::string& folder);

    // When FindDicomDir finds none: the entry of `folder` that would be its
    // DICOMDIR but does not open for reading (a file this user may not read,
    // a link to nothing, a pipe), with `reason` saying why. Empty when there
    // is no such entry; a folder of that name is no DICOMDIR here either.
    static std::string FindUnreadableDicomDir(const std::string& folder, std::string& reason);

    // Whether `path` is read as an archive rather than as a folder: a file
    // that opens as a disc image or a zip, or is named like one (.iso,
    // .zip), whose faults the run then tells.
    static bool IsArchive(const std::string& path);

    // Completes `settings`, whose folders and options the front end has set,
    // with the DICOMDIR of the source folder as the settings name it (none
    // for a scan). False, with `problem` the message to show, when that
    // folder holds no DICOMDIR that opens for reading and the source mode
    // needs one.
    static bool MakeSettings(RunSettings& settings, std::string& problem);

    // Whether the naming of `settings` can be used, before anything is read
    // or written: its name pattern is well formed, and with a patient token
    // no name or folder carries anything of the patient's but the token,
    // whose mapping file lies outside the destination. False, with
    // `problem` the message to show.
    static bool CheckNaming(const RunSettings& settings, std::string& problem);

    // Whether the manifest of `settings` can be written: nothing stands at
    // its path or at its checksums' (a manifest is never overwritten), and
    // it lies outside every source and the destination. False, with
    // `problem` the message to show.
    static bool CheckManifest(const RunSettings& settings, std::string& problem);

    // The default name written as a name pattern, without and with the date.
    static std::string DefaultNamePattern(bool withDate);

    // One whole run, reported through `feedback`.
    static RunOutcome Run(const RunSettings& settings, RunFeedback& feedback);

    // Every image of a run of `settings` and its destination, and what would
    // keep the run from starting or what it would go on past, changing
    // nothing on disk.
    static RunPlan Plan(const RunSettings& settings);

    // Whether the destination folder of `settings` can take the images of
    // `plan`: it exists, is a folder, may be written, and has the space for
    // the copies (none is needed where the files are only renamed).
    static DestinationCheck CheckDestination(const RunSettings& settings, const std::vector<PlannedTransfer>& plan);

    // Whether the files a run left in its destination are still as its
    // manifest at `manifestPath` lists them: each reread and compared by size
    // and SHA-256. Changes nothing.
    static VerifyReport Verify(const std::string& manifestPath);

    // Puts back what the run recorded in the manifest at `manifestPath` did:
    // images moved back to their sources, copies deleted while their sources
    // are there unchanged, kept DICOMDIRs restored, made folders removed
    // once empty. Every file is checked first; when one is missing, changed
    // or in the way nothing is done, unless `force`, which undoes the rest.
    // `dryRun` checks and lists the steps, changing nothing. `report` says
    // what was (or would be) done, and what stood in the way.
    static UndoOutcome Undo(const std::string& manifestPath, bool force, bool dryRun, UndoReport& report);
};

} // namespace engine
