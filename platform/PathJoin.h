#pragma once

#include <string>
#include <vector>

namespace platform {

// folder + "/" + name, nothing trimmed or collapsed.
std::string JoinPath(const std::string& folder, const std::string& name);

// The components of a Referenced File ID (separated by backslashes inside
// DICOM), empty ones dropped. Returns false when the ID cannot name a file
// inside the source folder: no non-empty component, or a component that is
// "." or ".." or holds a "/" or a NUL byte.
bool SplitReferencedFileId(const std::string& fileId, std::vector<std::string>& components);

// The Referenced File ID as a relative path: its text with each backslash
// replaced by "/", so that leading and doubled separators stay as they are.
std::string ReferencedFileIdToPath(const std::string& fileId);

} // namespace platform
