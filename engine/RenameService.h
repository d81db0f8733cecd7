// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "RunFeedback.h"
#include "RunSettings.h"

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

    // Sends the toolkit's diagnostics to the standard error stream: errors
    // only, or warnings too when `verbose`.
    static void ConfigureToolkitLogging(bool verbose);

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

private:
    std::unique_ptr<CRenameJob> m_job;
};
