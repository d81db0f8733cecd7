// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "EarlierRun.h"
#include "ImageContents.h"
#include "ImageRecord.h"

#include "engine/RunPlan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Marks each image of `images` (not done, its source there, its SOP Instance
// UID read) whose identity and data set are already those of a regular file
// of the destination folder, or of an earlier image of the run, as a
// duplicate: m_destPath then names that file, or that image's destination.
// Returns the images whose identity another file holds with other data.
// An image read from an archive is compared by its digests in `digests`.
std::vector<IdentityConflict> FindDuplicates(ImageList& images, const DestinationNames& destination,
                                             const DigestsByPath& digests);

} // namespace engine
