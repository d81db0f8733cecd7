// SPDX-License-Identifier: BSD-3-Clause
#include "EarlierRun.h"
#include "header/CharacterSet.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"
#include "source/DicomDirTree.h"

#include "platform/FileNames.h"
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
    std::string instanceUid;
    CImageRecord values; // its naming values
};

} // namespace

DestinationNames::DestinationNames(const std::string& folder) : m_folder(folder), m_names(platform::ListFolder(folder))
{
    m_keys.reserve(m_names.size());
    for (const std::string& name : m_names)
        m_keys.insert(platform::FileNameKey(name));
}

bool DestinationNames::Has(const std::string& name) const
{
    return m_keys.count(platform::FileNameKey(name)) != 0;
}

std::string NameInFolder(const std::string& folder, const std::string& path)
{
    return path.substr(std::min(folder.size() + 1, path.size()));
}

void FindMovedImages(ImageList& images, const DestinationNames& destination, bool withDate)
{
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
    for (const std::string& name : destination.Names()) {
        std::string path = platform::JoinPath(destination.Folder(), name);
        const auto attributes = platform::GetEntryAttributes(path);
        if (attributes && !attributes->hidden && platform::GetFileKind(path) == platform::FileKind::Regular)
            candidates.push_back(Candidate{std::move(path), std::string(), CImageRecord()});
    }

    NoteToolkitErrorsInScopes();
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(candidates.size()), kParseStackBytes, [&](std::size_t) {
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < candidates.size(); index = next++) {
            Candidate& candidate = candidates[index];
            // The file's own faults were told when it was named, if ever.
            const ToolkitErrorScope quiet;
            bool readWhole = false;
            if (const std::unique_ptr<DcmDataset> dataset = headers.Read(candidate.path, withDate, readWhole)) {
                candidate.instanceUid = ReadInstanceUid(*dataset);
                if (wanted.count(candidate.instanceUid) != 0)
                    ReadImageAttributes(*dataset, withDate, candidate.values, characterSets);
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
            image->m_patientName = candidate.values.m_patientName;
            image->m_modality = candidate.values.m_modality;
            image->m_studyDescription = candidate.values.m_studyDescription;
            image->m_seriesDate = candidate.values.m_seriesDate;
            image->m_seriesNumber = candidate.values.m_seriesNumber;
            image->m_instanceNumber = candidate.values.m_instanceNumber;
            image->m_destPath = candidate.path;
            image->m_done = true;
        }
        wanted.erase(found);
    }
}

void FindCopiedImages(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests)
{
    for (CImageRecord& image : images) {
        if (image.m_done || image.m_sourceMissing ||
            !destination.Has(NameInFolder(destination.Folder(), image.m_destPath)))
            continue;
        const auto digest = digests.find(image.m_sourcePath);
        if (digest == digests.end()) {
            image.m_done = platform::SameFileContents(image.m_sourcePath, image.m_destPath);
        } else {
            const std::optional<ContentDigests> there = DigestFile(image.m_destPath);
            image.m_done = there && there->file == digest->second.file;
        }
    }
}

} // namespace engine
