// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"

#include "engine/RunFeedback.h"
#include "engine/RunOutcome.h"
#include "engine/RunSettings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ManifestWriter;

// What a run's transfer did with one image.
enum class ImageFate : unsigned char
{
    NotReached,  // the run stopped before it (or never started)
    Transferred, // moved or copied to its destination
    Done,        // skipped: an earlier run that stopped had transferred it
    Duplicate,   // skipped: the same image is in the destination
    Failed,      // could not be transferred; the run stopped here
};

// What the transfer step of a run did.
struct TransferResult
{
    RunOutcome outcome = RunOutcome::Completed;
    std::vector<ImageFate> fates; // one per image, in order
    // The image that could not be transferred, if one could not.
    std::optional<std::size_t> failedImage;
    // The details shown with the error that stopped the run: which image
    // and why, or why the transferred files may not be on the disk.
    std::string failure;
    // The folders the run made inside the destination, each before those
    // inside it.
    std::vector<std::string> createdFolders;
};

// What the delete-source option removes of one source folder of a run once
// every image is transferred.
struct SourceCleanup
{
    std::string folder;
    std::string dicomDir;    // removed; empty after a scan, which used none
    SourceEntryList entries; // the top-level entries the images lie in, removed
    // Found by a scan: instead of whole entries, only the folders that the
    // images leave empty are removed.
    bool scanned = false;
    // `folder` is a disc image or a zip: its images are copied in another
    // pass over it, and nothing of it is ever removed.
    bool archive = false;
};
using SourceCleanupList = std::vector<SourceCleanup>;

// Moves or copies the file of each of `images` to the destination the naming
// gave it (making the folders inside the destination that it names), skipping those an earlier run transferred and duplicates, then,
// with the delete-source option, removes what `cleanups` name (one per
// source folder, as CImageRecord::m_source counts them) and the sources of
// skipped images. Stops at the first image that cannot be transferred,
// after showing the error, and then removes nothing.
// With `manifest` (open), each image, folder made and source removed is
// recorded there once it is durable, and the manifest ends with the run.
TransferResult Transfer(const RunSettings& settings, const ImageList& images, const SourceCleanupList& cleanups,
                        RunFeedback& feedback, ManifestWriter* manifest = nullptr);

// Whether a run of `settings` moves the files (else it copies them): with
// the delete-source option, or when the destination is the source folder,
// spelt alike or not.
bool MovesFiles(const RunSettings& settings);

} // namespace engine
