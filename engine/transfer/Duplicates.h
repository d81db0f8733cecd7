// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "EarlierRun.h"
#include "ImageContents.h"
#include "ImageRecord.h"

#include "engine/RunPlan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Marks each image of `images` (not done, its source there, its SOP Instance
// UID read) whose identity and data set are already those of a regular file
// of the destination folder, or of an earlier image of the run, as a
// duplicate: m_destPath then names that file, or that image's destination.
// An image read from an archive is compared by its digests in `digests`.
struct DuplicateFindings
{
    // The images whose identity another file holds with other data.
    std::vector<IdentityConflict> conflicts;
    // Each duplicate of an earlier image of the run, and that image: its
    // destination is the earlier one's, wherever that goes.
    std::vector<std::pair<std::size_t, std::size_t>> earlierTwins;
};
DuplicateFindings FindDuplicates(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests);

} // namespace engine
