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
#include <unordered_map>

namespace engine {

namespace {

// Enough of a file's start to hold any file meta group seen in practice.
constexpr std::size_t kMetaBytes = std::size_t(64) << 10;

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The value representations whose length takes four bytes, after two reserved.
bool HasLongLength(const std::string& bytes, std::size_t at)
{
    const std::string vr = bytes.substr(at, 2);
    for (const char* longForm : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "UC", "UN", "UR", "UT"})
        if (vr == longForm)
            return true;
    return false;
}

// The SOP Instance UID of each regular, not hidden file of the destination
// folder, read several at once; files that hold none are left out.
std::unordered_map<std::string, std::string> DestinationIdentities(const DestinationNames& destination)
{
    std::vector<std::string> paths;
    for (const std::string& name : destination.Names()) {
        std::string path = platform::JoinPath(destination.Folder(), name);
        const auto attributes = platform::GetEntryAttributes(path);
        if (attributes && !attributes->hidden && platform::GetFileKind(path) == platform::FileKind::Regular)
            paths.push_back(std::move(path));
    }
    std::vector<std::string> uids(paths.size());
    NoteToolkitErrorsInScopes();
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(paths.size()), kParseStackBytes, [&](std::size_t) {
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < paths.size(); index = next++) {
            const ToolkitErrorScope quiet; // the files' own faults are not this run's
            bool readWhole = false;
            if (const std::unique_ptr<DcmDataset> dataset = headers.Read(paths[index], false, readWhole))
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

std::uint64_t DataSetOffset(const std::string& fileStart)
{
    constexpr std::size_t kPreamble = 128;
    if (fileStart.size() < kPreamble + 4 || fileStart.compare(kPreamble, 4, "DICM") != 0)
        return 0;
    // The file meta group is always in explicit VR little endian.
    std::size_t at = kPreamble + 4;
    while (fileStart.size() >= at + 8 && LittleEndian(fileStart, at, 2) == 0x0002) {
        if (HasLongLength(fileStart, at + 4)) {
            if (fileStart.size() < at + 12)
                break;
            at += 12 + LittleEndian(fileStart, at + 8, 4);
        } else {
            at += 8 + LittleEndian(fileStart, at + 6, 2);
        }
    }
    return at;
}

bool SameDataSet(const std::string& a, const std::string& b)
{
    std::string startA;
    std::string startB;
    if (!platform::ReadFileStart(a, kMetaBytes, startA) || !platform::ReadFileStart(b, kMetaBytes, startB))
        return false;
    return platform::SameFileContents(a, b, DataSetOffset(startA), DataSetOffset(startB));
}

std::vector<IdentityConflict> FindDuplicates(ImageList& images, const DestinationNames& destination)
{
    const std::unordered_map<std::string, std::string> inDestination = DestinationIdentities(destination);
    std::unordered_map<std::string, std::size_t> firstInRun;
    std::vector<IdentityConflict> conflicts;
    for (std::size_t index = 0; index < images.size(); ++index) {
        CImageRecord& image = images[index];
        if (image.m_done || image.m_sourceMissing || image.m_instanceUid.empty())
            continue;
        std::string twin;
        std::string twinDestination;
        if (const auto there = inDestination.find(image.m_instanceUid); there != inDestination.end()) {
            twin = there->second;
            twinDestination = there->second;
        } else if (const auto earlier = firstInRun.find(image.m_instanceUid); earlier != firstInRun.end()) {
            twin = images[earlier->second].m_sourcePath;
            twinDestination = images[earlier->second].m_destPath;
        } else {
            firstInRun.emplace(image.m_instanceUid, index);
            continue;
        }
        if (platform::IsSameFile(image.m_sourcePath, twin) || SameDataSet(image.m_sourcePath, twin)) {
            image.m_duplicate = true;
            image.m_destPath = std::move(twinDestination);
        } else {
            conflicts.push_back(IdentityConflict{index, std::move(twin), image.m_instanceUid});
        }
    }
    return conflicts;
}

} // namespace engine
