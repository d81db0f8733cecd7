// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageContents.h"
#include "ImageRecord.h"
#include "header/NamingHeader.h"

#include "engine/RunSettings.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// What an earlier run of the same file set, stopped before its end (by a
// failure, a kill or a power cut), has already done in the destination
// folder. A run of the same set with the same options skips it and does the
// rest, so that a stopped run can be finished by running it again.

// The names in the destination folder, from one listing of each folder
// asked about: what a run finds there before its first transfer, instead
// of asking for each name. Not for several threads at once.
class DestinationNames
{
public:
    // `folders`: the run's names may lie in folders inside `folder`.
    explicit DestinationNames(const std::string& folder, bool folders = false);

    // Whether `name`, a path inside the folder (a name alone, or folders
    // and a name, with the system's separators), is taken: an entry has it,
    // or a folder on its way is something else, in any letter case where
    // the destination ignores it.
    bool Has(const std::string& name) const;
    // What `name` is compared by: two names with one key are one name on
    // the destination's file system.
    std::string Key(const std::string& name) const;
    // `name`, a path inside the folder, with each folder on its way that
    // stands already in another letter case (where the destination ignores
    // case) spelt as it stands: its images join it, instead of a second
    // folder that only a case-sensitive driver would make.
    std::string Spelling(const std::string& name) const;

    const std::string& Folder() const { return m_folder; }
    // The regular, not hidden files that may hold images of the run: those
    // directly in the folder, and where names lie in folders, those of
    // every folder below it too; each as a path (JoinPath).
    std::vector<std::string> Files() const;

private:
    // The entries of the folder `relative` (empty: the destination itself),
    // listed on first use: each name as it stands, by its key; a folder's key
    // is marked by a trailing "/".
    using Entries = std::unordered_map<std::string, std::string>;
    const Entries& Listing(const std::string& relative) const;

    std::string m_folder;
    bool m_folders = false;
    bool m_ignoresCase = false;
    mutable std::unordered_map<std::string, Entries> m_listings;
};

// Each image whose source is missing and whose record names its identity
// (m_instanceUid) is looked for among the regular, not hidden files of the
// destination folder, by the SOP Instance UID in their headers. One found
// is the image, moved there: the record takes its naming values from that
// file's header and is done, with m_destPath that file. The headers are
// read only when some source is missing.
void FindMovedImages(ImageList& images, const DestinationNames& destination, const HeaderFields& fields);

// Each image whose source is there and whose destination name (m_destPath)
// already holds a file with the same bytes is done: copied, or moved across
// file systems up to the removal of its source. An image read from an
// archive is compared by its digest in `digests`, if it has one there.
void FindCopiedImages(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests);

// The name of `path`, a path in `folder` as JoinPath made it.
std::string NameInFolder(const std::string& folder, const std::string& path);

} // namespace engine
