// SPDX-License-Identifier: BSD-3-Clause
// Reading the DICOMDIR and, for each image it names, the image's header.
#include "DicomDirWalk.h"
#include "naming/NamingChoice.h"
#include "DicomDirTree.h"
#include "FolderScan.h"
#include "PathResolve.h"
#include "ReferencedFileId.h"
#include "header/AttributeValues.h"
#include "header/FastReaders.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"

#include "engine/Messages.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace engine {

namespace {

// The top-level entry of the source folder that a Referenced File ID lies
// in: its first component.
std::string TopLevelEntry(const std::string& referencedFileId)
{
    const std::size_t start = referencedFileId.find_first_not_of('\\');
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = referencedFileId.find('\\', start);
    return referencedFileId.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A DICOMDIR larger than this is left to the toolkit rather than held in
// memory whole (a million images take about 250 MB).
constexpr std::size_t kMaxDirectReadBytes = std::size_t(1) << 30;

} // namespace

std::string ImageSource::HeaderProblemText(const std::string& sourcePath, const std::string& toolkitMessage)
{
    return "Could not read the header of " + sourcePath + " (" + toolkitMessage +
           "); the image is named from what could be read.";
}

WalkResult DicomDirSource::Walk(const RunSettings& settings) const
{
    return DicomDirWalk(settings).WalkDicomDir();
}

DicomDirWalk::DicomDirWalk(const RunSettings& settings) : m_settings(settings), m_fields(HeaderFieldsFor(settings))
{
}

WalkResult DicomDirWalk::WalkDicomDir() &&
{
    // The Referenced File IDs of the images, in the tree's order: read
    // straight from a plain DICOMDIR's bytes, or taken from the toolkit's
    // record tree for any other.
    std::unique_ptr<DcmDirectoryRecord> tree;
    std::optional<FileIdList> fileIds;
    {
        std::string bytes;
        if (fastreaders::Enabled() && platform::ReadWholeFile(m_settings.m_dicomDirPath, kMaxDirectReadBytes, bytes))
            fileIds = FourthLevelFileIdsInBytes(bytes, kMaxDicomDirNesting);
    }
    if (!fileIds) {
        bool trailingBytes = false;
        tree = ReadDicomDirTree(m_settings.m_dicomDirPath, kMaxDicomDirNesting, &trailingBytes);
        fileIds = FourthLevelFileIdsInTree(*tree);
        if (trailingBytes)
            m_result.warnings.push_back({messages::kDicomDirTrailingBytes, "DICOMDIR: " + m_settings.m_dicomDirPath});
    }
    AddImages(*fileIds, std::move(tree));
    return std::move(m_result);
}

void DicomDirWalk::AddImages(FileIdList& fileIds, std::unique_ptr<DcmDirectoryRecord> tree)
{
    // The records are made here, together and in order, as the run keeps
    // them to its end; the header threads allocate and free much besides.
    ImageList records(fileIds.size());
    for (std::size_t index = 0; index < fileIds.size(); ++index)
        if (fileIds[index])
            records[index].m_sourcePath =
                platform::JoinPath(m_settings.m_sourceFolder, fileset::ReferencedFileIdToPath(*fileIds[index]));

    // Finding each file and reading its header waits for the medium, so
    // several images are looked at at once. Each task fills only its own
    // record and ID, and the records are taken in the DICOMDIR's order
    // afterwards: which thread looked at which image changes nothing. The
    // walked tree is freed by the first thread meanwhile: freeing a large one
    // takes about as long as reading it, and the other threads mostly wait
    // for the disk.
    // Headers the toolkit found fault with, by DICOMDIR index: few, if any.
    std::mutex problemsMutex;
    std::vector<std::pair<std::size_t, std::string>> problems;
    // The files' own SOP Instance UIDs, read for the check of the DICOMDIR
    // or the search for duplicates.
    const bool keepUids = m_settings.m_skipIdentical || !m_settings.m_manifestFile.empty();
    const bool wantUids = m_settings.m_checkDicomDir || keepUids;
    std::vector<std::string> fileUids(wantUids ? fileIds.size() : 0);
    NoteToolkitErrorsInScopes();
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(fileIds.size()), kParseStackBytes, [&](std::size_t worker) {
        if (worker == 0)
            tree.reset();
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < fileIds.size(); index = next++) {
            std::optional<std::string>& fileId = fileIds[index];
            const ToolkitErrorScope toolkitErrors;
            if (fileId &&
                LookAtImage(*fileId, records[index], headers, characterSets, wantUids ? &fileUids[index] : nullptr)) {
                fileId = TopLevelEntry(*fileId); // all that is needed of it now
                if (!toolkitErrors.FirstError().empty()) {
                    const std::lock_guard<std::mutex> lock(problemsMutex);
                    problems.emplace_back(index, toolkitErrors.FirstError());
                }
            } else {
                fileId.reset();
            }
        }
    });
    tree.reset();
    AttachInstanceUids(records, fileUids);
    if (keepUids)
        for (std::size_t index = 0; index < records.size(); ++index)
            if (!records[index].m_sourceMissing)
                records[index].m_instanceUid = std::move(fileUids[index]);
    if (m_settings.m_checkDicomDir)
        FindUnlisted(records);

    // The records to skip leave the list, the others keep their order.
    std::sort(problems.begin(), problems.end());
    auto problem = problems.begin();
    std::size_t kept = 0;
    for (std::size_t index = 0; index < fileIds.size(); ++index) {
        if (!fileIds[index])
            continue;
        AddSourceEntry(std::move(*fileIds[index]));
        if (problem != problems.end() && problem->first == index)
            m_result.headerProblems.emplace_back(kept, std::move((problem++)->second));
        if (kept != index)
            records[kept] = std::move(records[index]);
        ++kept;
    }
    if (kept != records.size()) {
        records.resize(kept);
        records.shrink_to_fit();
    }
    m_result.images = std::move(records);
}

std::optional<FileIdList> DicomDirWalk::RecordInstanceUids(std::size_t recordCount) const
{
    std::optional<FileIdList> uids;
    {
        std::string bytes;
        if (fastreaders::Enabled() && platform::ReadWholeFile(m_settings.m_dicomDirPath, kMaxDirectReadBytes, bytes))
            uids = FourthLevelInstanceUidsInBytes(bytes, kMaxDicomDirNesting);
    }
    if (!uids)
        platform::RunOnLargeStacks(1, kParseStackBytes, [&](std::size_t) {
            std::unique_ptr<DcmDirectoryRecord> tree = ReadDicomDirTree(m_settings.m_dicomDirPath);
            uids = FourthLevelInstanceUidsInTree(*tree);
        });
    // The file was read once more: should it have changed meanwhile, its
    // records no longer match, and no identity is taken from it.
    if (uids->size() != recordCount)
        uids.reset();
    return uids;
}

void DicomDirWalk::AttachInstanceUids(ImageList& records, const std::vector<std::string>& fileUids)
{
    // Only a file that has left its place is looked for by its identity, so
    // the DICOMDIR is read again for it only then, or for the check.
    const auto missing = [](const CImageRecord& record) { return record.m_sourceMissing; };
    if (!m_settings.m_checkDicomDir && std::none_of(records.begin(), records.end(), missing))
        return;
    const std::optional<FileIdList> uids = RecordInstanceUids(records.size());
    if (!uids)
        return;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::optional<std::string>& listed = (*uids)[index];
        if (missing(records[index]) && listed)
            records[index].m_instanceUid = *listed;
        else if (m_settings.m_checkDicomDir && listed && !fileUids[index].empty() && *listed != fileUids[index])
            m_result.warnings.push_back({"The DICOMDIR lists " + records[index].m_sourcePath + " as the image " +
                                             *listed + ", but the file holds the image " + fileUids[index] + ".",
                                         std::string()});
    }
}

void DicomDirWalk::FindUnlisted(const ImageList& records)
{
    // The check compares what the DICOMDIR lists with what a scan of the
    // folder would take.
    std::vector<RunWarning> linkWarnings; // a scan's concern, not the DICOMDIR's
    std::unordered_set<std::string> listed;
    for (const CImageRecord& record : records)
        listed.insert(platform::FileNameKey(record.m_sourcePath));
    std::vector<std::string> unlisted;
    for (std::string& path : ScanCandidates(m_settings, linkWarnings))
        if (listed.count(platform::FileNameKey(path)) == 0)
            unlisted.push_back(std::move(path));
    const std::vector<bool> isDicom = FindDicomFiles(unlisted);
    std::size_t count = 0;
    for (std::size_t index = 0; index < unlisted.size(); ++index)
        if (isDicom[index]) {
            ++count;
            m_result.warnings.push_back(
                {"The DICOMDIR does not list the DICOM file " + unlisted[index] + ".", std::string()});
        }
    m_result.notListed = count;
}

bool DicomDirWalk::LookAtImage(std::string& fileId, CImageRecord& image, NamingHeaderReader& headers,
                               CharacterSetConverter& characterSets, std::string* fileUid)
{
    std::vector<std::string> components;
    if (!fileset::SplitReferencedFileId(fileId, components))
        return false;

    // A file set copied from a CD may show its names in another case or with
    // version suffixes: then the names found on disk are the ones used, and
    // `fileId` becomes the ID as found.
    std::vector<std::string> resolved;
    bool isPlainFile = false;
    if (m_resolver.Resolve(m_settings.m_sourceFolder, components, resolved, isPlainFile)) {
        fileId.clear();
        for (const std::string& component : resolved)
            fileId += (fileId.empty() ? "" : "\\") + component;
        components = std::move(resolved);
        image.m_sourcePath = platform::JoinPath(m_settings.m_sourceFolder, fileset::ReferencedFileIdToPath(fileId));
    }
    // Through a linked folder the file could lie anywhere: such a record is
    // skipped like one whose ID leaves the source folder.
    if (m_resolver.PassesThroughLink(m_settings.m_sourceFolder, components))
        return false;

    // A file that is missing, unreadable or not DICOM still gives a record,
    // with whatever could be parsed. Only a regular file is read: a link
    // could point anywhere, and a device or pipe could block the run.
    if (isPlainFile) {
        if (const std::unique_ptr<DcmDataset> dataset =
                headers.Read(image.m_sourcePath, m_fields, image.m_headReadWhole)) {
            ReadImageAttributes(*dataset, m_fields, image, characterSets);
            if (fileUid)
                *fileUid = ReadInstanceUid(*dataset);
        }
    } else {
        // An earlier run may have moved it: the run looks for it by its identity.
        image.m_sourceMissing = platform::GetFileKind(image.m_sourcePath) == platform::FileKind::Missing;
    }
    return true;
}

void DicomDirWalk::AddSourceEntry(std::string entry)
{
    if (entry.empty())
        return;
    // The set mirrors the list, so that first occurrences keep their order
    // without a search of the whole list per image.
    if (m_sourceEntrySet.insert(entry).second)
        m_result.sourceEntries.push_back(std::move(entry));
}

} // namespace engine
