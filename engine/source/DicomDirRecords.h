// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The toolkit builds a DICOMDIR's whole record tree, element by element, only
// for a run to take one value from each image record: most of a large run's
// time. This reads the records straight from the file's bytes instead and
// follows their offset links as the toolkit does.
//
// The result is the Referenced File ID of every record at the fourth level
// of the tree (normally the images), in the order of the toolkit's tree, each
// as the toolkit gives it (every value without its padding spaces, joined by
// backslashes); std::nullopt for a record without one.
//
// Only a well-formed Explicit VR Little Endian DICOMDIR is read this way:
// offsets and IDs in their standard value representations, every link
// leading to a record, no record reached twice, no record nested deeper than
// `maxNesting` levels. For anything else the answer is std::nullopt, and the
// toolkit reads the file.
using FileIdList = std::vector<std::optional<std::string>>;
std::optional<FileIdList> FourthLevelFileIdsInBytes(std::string_view dicomDir, std::size_t maxNesting);

// The same records' Referenced SOP Instance UID in File (0004,1511), in the
// same order and under the same rules (the DICOMDIRs read are the same):
// the identity of each image, which a file that has left its place still
// carries. std::nullopt for a record without one.
std::optional<FileIdList> FourthLevelInstanceUidsInBytes(std::string_view dicomDir, std::size_t maxNesting);

} // namespace engine
