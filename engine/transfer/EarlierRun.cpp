// SPDX-License-Identifier: BSD-3-Clause
#include "EarlierRun.h"
#include "header/CharacterSet.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"
#include "source/DicomDirTree.h"

#include "naming/NameText.h"

#include "platform/FileNames.h"
#include "platform/FileSystemInfo.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace engine {

namespace {

// A file of the destination folder that may hold a moved image.
struct Candidate
{
    std::string path;
    // Stays empty when the header could not be read, and an empty UID matches no wanted image.
    std::string instanceUid;
    CImageRecord values; // its naming values
};

} // namespace

// Letter case handling is settled once here for the whole folder; no folder is listed until a name
// is asked about.
DestinationNames::DestinationNames(const std::string& folder, bool folders)
    : m_folder(folder), m_folders(folders), m_ignoresCase(platform::IgnoresLetterCase(folder))
{
}

// Cached listings and lookups both go through this key, so a change here affects both sides alike.
// Where case is ignored, "scan.dcm" and "SCAN.DCM" get one key.
std::string DestinationNames::Key(const std::string& name) const
{
    const std::string key = platform::FileNameKey(name);
    return m_ignoresCase ? nametext::UpperCase(key) : key;
}

// A listing is kept even when it is empty and is not refreshed, so entries made after the first
// question about a folder are not seen. The returned reference stays valid while other listings
// are added, since an unordered_map does not move its elements.
const DestinationNames::Entries& DestinationNames::Listing(const std::string& relative) const
{
    const auto [listing, isNew] = m_listings.try_emplace(Key(relative));
    if (isNew)
        for (platform::FolderEntry& entry :
             platform::ListFolderEntries(relative.empty() ? m_folder : platform::JoinPath(m_folder, relative)))
            listing->second.emplace(Key(entry.name) + (entry.kind == platform::FileKind::Directory ? "/" : ""),
                                    std::move(entry.name));
    return listing->second;
}

// Walks down one folder at a time. For "A/B/x" it looks for "A" in the destination, "B" in "A",
// then "x" in "A/B", and stops early once the answer is certain.
bool DestinationNames::Has(const std::string& name) const
{
    // Each folder on the way is free, or a folder; then the name itself.
    std::size_t start = 0;
    for (std::size_t end = name.find_first_of(platform::kPathSeparators); end != std::string::npos;
         end = name.find_first_of(platform::kPathSeparators, start)) {
        // `start` is one past the last separator, so `start - 1` cuts that separator off: in
        // "A/B/x", start 2 gives "A" and start 4 gives "A/B". Start 0 means the destination
        // itself.
        const Entries& listing = Listing(name.substr(0, start == 0 ? 0 : start - 1));
        const std::string part = Key(name.substr(start, end - start));
        if (listing.count(part) != 0)
            return true; // something other than a folder has the name
        if (listing.count(part + '/') == 0)
            return false; // the folder is still to be made
        start = end + 1;
    }
    const Entries& listing = Listing(name.substr(0, start == 0 ? 0 : start - 1));
    const std::string key = Key(name.substr(start));
    // For the last component a file and a folder both count as taken.
    return listing.count(key) != 0 || listing.count(key + '/') != 0;
}

// If only "Smith" stands, "SMITH/ct/1.dcm" becomes "Smith/ct/1.dcm": the first folder is found and
// respelt, "ct" is not, and the rest is returned as given. The file name itself is never respelt.
std::string DestinationNames::Spelling(const std::string& name) const
{
    if (!m_ignoresCase)
        return name;
    std::string spelt;
    std::size_t start = 0;
    for (std::size_t end = name.find_first_of(platform::kPathSeparators); end != std::string::npos;
         end = name.find_first_of(platform::kPathSeparators, start)) {
        // `spelt` ends in a separator after each folder found, which is dropped to name the folder
        // to list.
        const Entries& listing = Listing(spelt.empty() ? spelt : spelt.substr(0, spelt.size() - 1));
        const auto found = listing.find(Key(name.substr(start, end - start)) + '/');
        if (found == listing.end())
            return spelt + name.substr(start); // the rest is still to be made
        spelt += found->second + name[end];
        start = end + 1;
    }
    return spelt + name.substr(start);
}

// Lists the folders afresh instead of using the cached listings. Callers let the first file with a
// UID win, so the order of this result decides between files holding the same image.
std::vector<std::string> DestinationNames::Files() const
{
    std::vector<std::string> files;
    std::vector<std::string> folders{m_folder};
    while (!folders.empty()) {
        // Taken out by value, because pushing subfolders below may reallocate the vector.
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        for (const platform::FolderEntry& entry : platform::ListFolderEntries(folder)) {
            // This skips hidden folders too, with everything below them.
            if (entry.hidden)
                continue;
            std::string path = platform::JoinPath(folder, entry.name);
            if (entry.kind == platform::FileKind::Regular)
                files.push_back(std::move(path));
            else if (entry.kind == platform::FileKind::Directory && m_folders)
                folders.push_back(std::move(path));
        }
    }
    return files;
}

// Drops the folder and one separator by length alone, without comparing the prefix: "/out" and
// "/out/a/1.dcm" give "a/1.dcm". The clamp makes a path no longer than the folder give an empty
// name instead of an exception.
std::string NameInFolder(const std::string& folder, const std::string& path)
{
    return path.substr(std::min(folder.size() + 1, path.size()));
}

void FindMovedImages(ImageList& images, const DestinationNames& destination, const HeaderFields& fields)
{
    // Several records may share one UID, hence the list. The pointers lead into `images`, which
    // must not grow or shrink while they are in use.
    std::unordered_map<std::string, std::vector<CImageRecord*>> wanted;
    for (CImageRecord& image : images)
        if (image.m_sourceMissing && !image.m_instanceUid.empty())
            wanted[image.m_instanceUid].push_back(&image);
    if (wanted.empty())
        return;

    // A killed run's temporaries are hidden and may hold a copy cut short:
    // only what carries a name counts. Links could lead anywhere, and a
    // device or pipe could block the run.
    std::vector<Candidate> candidates;
    for (std::string& path : destination.Files())
        candidates.push_back(Candidate{std::move(path), std::string(), CImageRecord()});

    NoteToolkitErrorsInScopes();
    // The shared counter hands each index to one thread, which writes only that candidate, and
    // `wanted` is only read meanwhile, so no lock is needed.
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(candidates.size()), kParseStackBytes, [&](std::size_t) {
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < candidates.size(); index = next++) {
            Candidate& candidate = candidates[index];
            // The file's own faults were told when it was named, if ever.
            const ToolkitErrorScope quiet;
            bool readWhole = false;
            if (const std::unique_ptr<DcmDataset> dataset = headers.Read(candidate.path, fields, readWhole)) {
                candidate.instanceUid = ReadInstanceUid(*dataset);
                // Naming values are read only for files that match a wanted image; for the others
                // the UID is enough.
                if (wanted.count(candidate.instanceUid) != 0)
                    ReadImageAttributes(*dataset, fields, candidate.values, characterSets);
            }
        }
    });

    // Where several files hold one image, the first by name is taken, so
    // that every run decides alike.
    for (Candidate& candidate : candidates) {
        const auto found = wanted.find(candidate.instanceUid);
        if (found == wanted.end())
            continue;
        for (CImageRecord* image : found->second) {
            // Copied, not moved, because the next record with this UID needs the same values.
            image->m_patientName = candidate.values.m_patientName;
            image->m_modality = candidate.values.m_modality;
            image->m_studyDescription = candidate.values.m_studyDescription;
            image->m_seriesDate = candidate.values.m_seriesDate;
            image->m_seriesNumber = candidate.values.m_seriesNumber;
            image->m_instanceNumber = candidate.values.m_instanceNumber;
            image->m_attributeValues = candidate.values.m_attributeValues;
            image->m_destPath = candidate.path;
            image->m_done = true;
        }
        // With the UID gone, later files holding the same image find nothing, which is what makes
        // the first one win.
        wanted.erase(found);
    }
}

// Needs m_destPath to be set already. Images that are done, such as those found moved, are not
// compared again.
void FindCopiedImages(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests)
{
    for (CImageRecord& image : images) {
        // The name lookup comes first, so that files are read only where the destination name is
        // taken.
        if (image.m_done || image.m_sourceMissing ||
            !destination.Has(NameInFolder(destination.Folder(), image.m_destPath)))
            continue;
        const auto digest = digests.find(image.m_sourcePath);
        if (digest == digests.end()) {
            image.m_done = platform::SameFileContents(image.m_sourcePath, image.m_destPath);
        } else {
            const std::optional<ContentDigests> there = DigestFile(image.m_destPath);
            // Compares the digest of the whole file, not that of the data set as the search for
            // duplicates does. A destination that gives no digest leaves the image to be
            // transferred.
            image.m_done = there && there->file == digest->second.file;
        }
    }
}

} // namespace engine
