// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "EarlierRun.h"
#include "ImageRecord.h"

#include "engine/RunPlan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where a DICOM file's data set starts: after the file meta group (group
// 0002), which exports of one study often write differently; 0 for a file
// without one. `fileStart` holds the file's first bytes.
std::uint64_t DataSetOffset(const std::string& fileStart);

// Whether the files at `a` and `b` hold the same data set, byte for byte,
// whatever their file meta groups.
bool SameDataSet(const std::string& a, const std::string& b);

// Marks each image of `images` (not done, its source there, its SOP Instance
// UID read) whose identity and data set are already those of a regular file
// of the destination folder, or of an earlier image of the run, as a
// duplicate: m_destPath then names that file, or that image's destination.
// Returns the images whose identity another file holds with other data.
std::vector<IdentityConflict> FindDuplicates(ImageList& images, const DestinationNames& destination);

} // namespace engine
