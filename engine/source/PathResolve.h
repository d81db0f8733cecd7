// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace fileset {

// Finds files of a DICOM file set whose names do not read back as they were
// written: CDs mounted without Rock Ridge show names in lower case and may
// keep ISO 9660 version suffixes (";1") or a trailing dot.
//
// A path that exists as written is always taken as written. Otherwise each
// missing component is matched against its folder's entries by ASCII case,
// ignoring a ";<digits>" version suffix and a trailing dot; when several
// entries match, the first in byte order wins. Folder listings are cached, so
// resolving every file of a large flat folder costs one listing, not one per
// file. Use one resolver per run; it may be used by several threads at once.
class PathResolver
{
public:
    // Resolves `components` below `folder`. Returns true and sets `resolved`
    // (the components as they exist on disk) when something had to be
    // matched; false when the path exists as written or cannot be resolved.
    // `isPlainFile` tells whether the file found, as written or resolved, is
    // a regular file (a symbolic link is not).
    bool Resolve(const std::string& folder, const std::vector<std::string>& components,
                 std::vector<std::string>& resolved, bool& isPlainFile);

    // True when a folder on the way to the file (below `folder`) is a
    // symbolic link: following it could reach, move or read files outside
    // the source folder. The final component is not looked at.
    bool PassesThroughLink(const std::string& folder, const std::vector<std::string>& components);

    // Forgets every cached listing and folder. Not while another thread
    // resolves.
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
        m_linkedFolders.clear();
    }

private:
    // For one folder: the match key of each entry, to the first entry (in
    // byte order) with that key. A listing, once made, never changes, and
    // stays where it is while others are added.
    using Listing = std::unordered_map<std::string, std::string>;
    const Listing& ListFolder(const std::string& folder);
    bool IsLinkedFolder(const std::string& path);

    std::mutex m_mutex; // guards both caches
    std::unordered_map<std::string, Listing> m_listings;
    std::unordered_map<std::string, bool> m_linkedFolders; // folder path -> is a link
};

// The key under which names match: version suffix and trailing dot dropped,
// ASCII letters upper-cased.
std::string MatchKey(const std::string& name);

// The DICOMDIR file of `folder`: "DICOMDIR" when that is a regular file (or a
// link to one) that opens for reading, else the first entry matching it as
// above that is one. Empty when there is none or `folder` is empty; a folder
// named DICOMDIR does not count.
std::string FindDicomDir(const std::string& folder);

} // namespace fileset

} // namespace engine
