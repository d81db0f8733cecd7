// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"

#include "engine/RunFeedback.h"
#include "engine/RunSettings.h"

#include <string>

namespace platform {
class DurableTransfers;
}

// The transfer of one run: moves or copies the file of each of the job's
// records to the destination it was given, skipping those an earlier run
// transferred, then removes the sources. It owns nothing; it borrows the
// job's settings and lists for one run.
class FileTransfer
{
public:
    FileTransfer(const RunSettings& settings, ImageList& images, const SourceEntryList& sourceEntries);

    // Transfers every record's file, in order. False when it stopped at a
    // file that could not be transferred (the error has been shown); the
    // records after it are left alone.
    bool TransferFiles(RunFeedback& feedback);

    // With the delete-source option, after a completed transfer: deletes the
    // DICOMDIR and the source entries and shows the final status text. False
    // when something could not be removed.
    bool RemoveSources(RunFeedback& feedback);

    // Whether a run of `settings` moves the files (else it copies them): with
    // the delete-source option, or when the destination is the source folder,
    // spelt alike or not.
    static bool MovesFiles(const RunSettings& settings);

private:
    // Which image of the run could not be transferred, and why (the system's
    // last error), for the user to act on.
    std::string FailureDetails(std::size_t index) const;
    // Names the copies waiting in `transfers`; when one cannot be, shows the
    // error for its image and returns false. `last` is the last record given
    // a destination so far.
    bool CommitTransfers(platform::DurableTransfers& transfers, std::size_t last, RunFeedback& feedback);

    const RunSettings& m_settings;
    ImageList& m_images;
    const SourceEntryList& m_sourceEntries;
};
