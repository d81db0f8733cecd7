// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// vantrel-cli's exit statuses, each with the meaning its help gives.
enum ExitStatus
{
    kExitOk = 0,
    // Shares the value 1 with kExitFilesChanged, so a script tells the two apart by the command it
    // gave, not by the status. ExitStatusOf maps both NotStarted and TransferStopped to it.
    kExitTransferStopped = 1,
    kExitFilesChanged = 1, // --verify: a listed file is missing or changed
    kExitUsage = 2,
    kExitNotRemoved = 3,
    // An empty plan ends PrintPlan with this before the destination folder is checked, so a dry
    // run that gives 4 says nothing about the destination.
    kExitNothingToTransfer = 4,
    // Comes from PrintPlan; a real run whose outcome is NotStarted gives 1 instead.
    kExitPlanCollides = 5,
    // As a shell reports a program that SIGINT ended: 128 + 2.
    kExitStoppedByUser = 130,
};

struct ExitStatusHelp
{
    ExitStatus status;
    const char* meaning;
};

// One row for each distinct value, not for each name: kExitFilesChanged equals
// kExitTransferStopped, so its meaning stands in the row for 1. A new value needs a row here, and
// a new use of an old value belongs in that value's text.
inline constexpr ExitStatusHelp kExitStatusHelp[] = {
    {kExitOk, "the run completed (with --delete-source: and every source was removed); with --verify: every listed "
              "file is as the run left it; with --undo: every image listed is undone"},
    {kExitTransferStopped, "the transfer stopped at a file that could not be copied or moved, or the run did not "
                           "start, as a destination was taken, a source was gone, or two different images share a SOP "
                           "Instance UID: nothing was changed; with --verify: a listed file is missing or changed; "
                           "with --undo: images are missing, changed or in the way (nothing was changed, or with "
                           "--force the others were undone)"},
    {kExitUsage, "usage error, no source folder, no readable DICOMDIR, an archive that cannot be read, or no DICOM "
                 "data dictionary; with --verify: a manifest that cannot be read or names a file outside its "
                 "destination; with --undo: a manifest that cannot be read or names a path outside its folders"},
    {kExitNotRemoved, "the transfer completed but some sources could not be removed"},
    {kExitNothingToTransfer, "the DICOMDIR names no image (or cannot be read): nothing was changed"},
    {kExitPlanCollides, "--dry-run only: some destinations are taken, sources gone or names too long, or the "
                        "destination folder cannot take the images; the run would not start or would stop"},
    {kExitStoppedByUser, "stopped by the user (Ctrl+C) between two images; the same command, run again, finishes "
                         "the run"},
};
