// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageContents.h"
#include "ImageRecord.h"

#include "engine/RunSettings.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

// What an earlier run of the same file set, stopped before its end (by a
// failure, a kill or a power cut), has already done in the destination
// folder. A run of the same set with the same options skips it and does the
// rest, so that a stopped run can be finished by running it again.

// The names in the destination folder, from one listing: what a run finds
// there before its first transfer, instead of asking for each name.
class DestinationNames
{
public:
    explicit DestinationNames(const std::string& folder);

    // Whether an entry of the folder has the name `name` (a name alone, not
    // a path), in any letter case where the system ignores it.
    bool Has(const std::string& name) const;

    const std::string& Folder() const { return m_folder; }
    // The names as listed, sorted bytewise.
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::string m_folder;
    std::vector<std::string> m_names;
    std::unordered_set<std::string> m_keys;
};

// Each image whose source is missing and whose record names its identity
// (m_instanceUid) is looked for among the regular, not hidden files of the
// destination folder, by the SOP Instance UID in their headers. One found
// is the image, moved there: the record takes its naming values from that
// file's header and is done, with m_destPath that file. The headers are
// read only when some source is missing.
void FindMovedImages(ImageList& images, const DestinationNames& destination, bool withDate);

// Each image whose source is there and whose destination name (m_destPath)
// already holds a file with the same bytes is done: copied, or moved across
// file systems up to the removal of its source. An image read from an
// archive is compared by its digest in `digests`, if it has one there.
void FindCopiedImages(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests);

// The name of `path`, a path in `folder` as JoinPath made it.
std::string NameInFolder(const std::string& folder, const std::string& path);

} // namespace engine
