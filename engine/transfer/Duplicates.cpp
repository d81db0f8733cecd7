// SPDX-License-Identifier: BSD-3-Clause
#include "Duplicates.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"
#include "source/DicomDirTree.h"

#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>

namespace engine {

namespace {

// The SOP Instance UID of each file of the destination that may hold an
// image (DestinationNames::Files), read several at once; files that hold none are left out.
std::unordered_map<std::string, std::string> DestinationIdentities(const DestinationNames& destination)
{
    std::vector<std::string> paths = destination.Files();
    std::vector<std::string> uids(paths.size());
    NoteToolkitErrorsInScopes();
    const HeaderFields kUidOnly = HeaderFields::Complete(false);
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(paths.size()), kParseStackBytes, [&](std::size_t) {
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < paths.size(); index = next++) {
            const ToolkitErrorScope quiet; // the files' own faults are not this run's
            bool readWhole = false;
            if (const std::unique_ptr<DcmDataset> dataset = headers.Read(paths[index], kUidOnly, readWhole))
                uids[index] = ReadInstanceUid(*dataset);
        }
    });
    // Where several files hold one image, the first by name is taken, so
    // that every run decides alike.
    std::unordered_map<std::string, std::string> byUid;
    for (std::size_t index = 0; index < paths.size(); ++index)
        if (!uids[index].empty())
            byUid.emplace(std::move(uids[index]), std::move(paths[index]));
    return byUid;
}

} // namespace

DuplicateFindings FindDuplicates(ImageList& images, const DestinationNames& destination, const DigestsByPath& digests)
{
    // Two files side by side are compared byte for byte; where one lies in
    // an archive, by the digests of the data sets.
    const auto sameDataSet = [&](const std::string& source, const std::string& twin) {
        const auto mine = digests.find(source);
        const auto theirs = digests.find(twin);
        if (mine == digests.end() && theirs == digests.end())
            return platform::IsSameFile(source, twin) || SameDataSet(source, twin);
        const std::optional<ContentDigests> a = mine != digests.end() ? mine->second : DigestFile(source);
        const std::optional<ContentDigests> b = theirs != digests.end() ? theirs->second : DigestFile(twin);
        return a && b && a->dataSet == b->dataSet;
    };
    const std::unordered_map<std::string, std::string> inDestination = DestinationIdentities(destination);
    std::unordered_map<std::string, std::size_t> firstInRun;
    DuplicateFindings findings;
    for (std::size_t index = 0; index < images.size(); ++index) {
        CImageRecord& image = images[index];
        if (image.m_done || image.m_sourceMissing || image.m_instanceUid.empty())
            continue;
        std::string twin;
        std::string twinDestination;
        std::optional<std::size_t> earlierTwin;
        if (const auto there = inDestination.find(image.m_instanceUid); there != inDestination.end()) {
            twin = there->second;
            twinDestination = there->second;
        } else if (const auto earlier = firstInRun.find(image.m_instanceUid); earlier != firstInRun.end()) {
            twin = images[earlier->second].m_sourcePath;
            twinDestination = images[earlier->second].m_destPath;
            earlierTwin = earlier->second;
        } else {
            firstInRun.emplace(image.m_instanceUid, index);
            continue;
        }
        if (sameDataSet(image.m_sourcePath, twin)) {
            image.m_duplicate = true;
            image.m_destPath = std::move(twinDestination);
            if (earlierTwin)
                findings.earlierTwins.emplace_back(index, *earlierTwin);
        } else {
            findings.conflicts.push_back(IdentityConflict{index, std::move(twin), image.m_instanceUid});
        }
    }
    return findings;
}

} // namespace engine
