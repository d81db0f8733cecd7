// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "DicomDictionary.h"
#include "RunFeedback.h"
#include "RunSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRenameJob;

// What the user asked for: the folders as the user gave them, and the options.
struct RunRequest
{
    std::string sourceFolder;
    std::string destFolder;
    bool useDate = false;
    bool deleteSource = false;
};

// One image of a dry run: where it is and where the run would put it.
struct PlannedTransfer
{
    std::string sourcePath;
    std::string destPath;
    // The destination is taken by an earlier image of the plan, or a file of
    // that name already exists: the real run would stop there.
    bool collides = false;
    // The name is longer than the destination's file system takes, even
    // with its texts shortened: the real run would stop there.
    bool nameTooLong = false;
    // When the toolkit could not read the image's header without an error:
    // the warning the real run would give.
    std::string headerProblem;
};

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

// How a run ended.
enum class RunOutcome
{
    Completed,         // every image transferred (and, when asked, every source removed)
    NothingToTransfer, // the DICOMDIR named no image: nothing changed
    TransferStopped,   // an image could not be transferred; the run stopped there
    SourcesNotRemoved, // every image transferred, but some sources could not be removed
};

// The engine's one door for the front ends: everything before a run (the
// toolkit check, finding the source folder's DICOMDIR, the run's settings),
// the run itself and the dry-run plan.
class RenameService
{
public:
    RenameService();
    ~RenameService();
    RenameService(const RenameService&) = delete;
    RenameService& operator=(const RenameService&) = delete;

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

    // The settings of a run of `request`, reading the DICOMDIR of the source
    // folder as the request names it. False, with `problem` the message to
    // show, when that folder holds no DICOMDIR that opens for reading.
    static bool MakeSettings(const RunRequest& request, RunSettings& settings, std::string& problem);

    // One whole run, reported through `feedback`.
    RunOutcome Run(const RunSettings& settings, RunFeedback& feedback);

    // Every image of a run of `settings` and its destination, without
    // touching the disk.
    std::vector<PlannedTransfer> Plan(const RunSettings& settings);

    // What the last run or plan went on past, for the user to know; a run
    // has shown it through its feedback already.
    std::vector<RunWarning> LastWarnings() const;

    // Whether the destination folder of `settings` can take the images of
    // `plan`: it exists, is a folder, may be written, and has the space for
    // the copies (none is needed where the files are only renamed).
    static DestinationCheck CheckDestination(const RunSettings& settings, const std::vector<PlannedTransfer>& plan);

private:
    std::unique_ptr<CRenameJob> m_job;
};
