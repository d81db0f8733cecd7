// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>
#include <vector>

namespace engine {

// Referenced File IDs (0004,1500): a file's path inside the file set, its
// components separated by backslashes.
namespace fileset {

// The components of a Referenced File ID, empty ones dropped. Returns false
// when the ID cannot name a file inside the source folder: no non-empty
// component, or a component that is "." or ".." or holds a "/" or a NUL byte.
bool SplitReferencedFileId(const std::string& fileId, std::vector<std::string>& components);

// The Referenced File ID as a relative path: each backslash replaced by the
// platform's separator, so that leading and doubled separators stay as they are.
std::string ReferencedFileIdToPath(const std::string& fileId);

} // namespace fileset

} // namespace engine
