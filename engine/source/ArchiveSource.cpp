// SPDX-License-Identifier: BSD-3-Clause
// The images of a disc image or a zip file, read as the archive streams.
#include "ArchiveSource.h"
#include "naming/NamingChoice.h"
#include "DicomDirRecords.h"
#include "DicomDirTree.h"
#include "FolderScan.h"
#include "PathResolve.h"
#include "ReferencedFileId.h"
#include "header/CharacterSet.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"

#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace {

// A DICOMDIR larger than this is not taken from an archive.
constexpr std::size_t kMaxDicomDirBytes = std::size_t(1) << 30;

// The key under which a path inside the archive matches a Referenced File
// ID: each component as MatchKey makes it (letter case and ";1" ignored, as
// on a disc mounted without Rock Ridge), joined by "/".
std::string EntryKey(const std::vector<std::string>& components)
{
    std::string key;
    for (const std::string& component : components)
        key += (key.empty() ? "" : "/") + fileset::MatchKey(component);
    return key;
}

std::vector<std::string> SplitEntryPath(const std::string& path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::string SourcePathOf(const std::string& archive, const std::string& entryPath)
{
    std::string native = entryPath;
    std::replace(native.begin(), native.end(), '/', platform::kPathSeparator);
    return platform::JoinPath(archive, native);
}

// One file entry of the archive, as the first pass found it.
struct EntryFound
{
    std::string path;
    bool isImage = false; // DICOM, as a scan takes it
    CImageRecord image;
    SetOrderKeys keys;
    std::string problem; // the toolkit's complaint about its header
};

// The first pass: every file entry's header, and the DICOMDIR's bytes.
class ArchiveWalk
{
public:
    ArchiveWalk(const RunSettings& settings, WalkResult& result)
        : m_settings(settings), m_fields(HeaderFieldsFor(settings)), m_result(result)
    {
    }

    // False when the archive refuses (m_result.refused says why).
    bool ReadEntries();
    void TakeScan();
    // False when the DICOMDIR cannot be taken (none, or unreadable).
    bool TakeDicomDir(bool missingAllowed);
    bool HasDicomDir() const { return m_dicomDir.has_value(); }

private:
    // The archive cannot be read at all: `why` says what fails.
    void Refuse(const std::string& why) { m_result.refused = why; }
    static void AddImage(const EntryFound& found, WalkResult& to);
    // With the check of the DICOMDIR: warns of images it does not list and
    // of records whose identity is not their file's.
    void CheckDicomDir(const std::vector<char>& listed, const std::vector<std::size_t>& listedEntries);

    const RunSettings& m_settings;
    const HeaderFields m_fields;
    WalkResult& m_result;
    std::vector<EntryFound> m_entries;
    // Files whose data the archive keeps under an earlier entry (a disc's
    // hard links): each name, and the name that holds the data.
    std::vector<std::pair<std::string, std::string>> m_hardLinks;
    std::optional<std::string> m_dicomDir;
    // The folder of the archive the DICOMDIR lies in: none, or the one
    // folder a download wraps the set in; its IDs are relative to it.
    std::vector<std::string> m_dicomDirFolder;
};

bool ArchiveWalk::ReadEntries()
{
    ArchiveReader reader;
    std::string error;
    if (!reader.Open(m_settings.m_sourceFolder, error)) {
        m_result.refused = error;
        return false;
    }
    // The header parses wait for nothing but the archive's stream: they run
    // here, one after the other, as the entries pass.
    bool ok = true;
    platform::RunOnLargeStacks(1, kParseStackBytes, [&](std::size_t) {
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        NoteToolkitErrorsInScopes();
        ArchiveEntry entry;
        while (reader.Next(entry)) {
            if (entry.climbsOut) {
                Refuse("The archive " + m_settings.m_sourceFolder + " is refused: its entry " + entry.path +
                       " leads outside it.");
                ok = false;
                return;
            }
            if (entry.kind == ArchiveEntryKind::HardLink)
                m_hardLinks.emplace_back(entry.path, entry.linkTarget);
            if (entry.kind != ArchiveEntryKind::File)
                continue;
            std::string head;
            // The set's DICOMDIR stands at the top, or at the top of the one
            // folder that a zip from a portal wraps the set in.
            const std::vector<std::string> components = SplitEntryPath(entry.path);
            const bool isDicomDir = !components.empty() && components.size() <= 2 &&
                                    fileset::MatchKey(components.back()) == "DICOMDIR" &&
                                    (!m_dicomDir || components.size() < m_dicomDirFolder.size() + 1);
            if (isDicomDir) {
                if (entry.size > kMaxDicomDirBytes || !reader.Read(kMaxDicomDirBytes, head)) {
                    Refuse(entry.size > kMaxDicomDirBytes
                               ? "The DICOMDIR of the archive " + m_settings.m_sourceFolder + " is too large."
                               : reader.Error());
                    ok = false;
                    return;
                }
                m_dicomDir = std::move(head);
                m_dicomDirFolder.assign(components.begin(), components.end() - 1);
                continue;
            }
            // Duplicates are told by digests of the whole entry: then it is
            // read whole now, and parsed from memory.
            const bool digest = m_settings.m_skipIdentical;
            if (!reader.Read(digest ? std::size_t(-1) : NamingHeaderReader::HeadBytes(), head)) {
                Refuse(reader.Error());
                ok = false;
                return;
            }
            const bool wholeFile = digest || head.size() >= entry.size;
            const std::string sourcePath = SourcePathOf(m_settings.m_sourceFolder, entry.path);
            if (digest)
                m_result.digests.emplace(sourcePath, DigestBytes(head));
            EntryFound found;
            found.path = entry.path;
            found.image.m_sourcePath = sourcePath;
            const ToolkitErrorScope toolkitErrors;
            FileStartKind kind = FileStartKind::NotDicom;
            bool restRead = true;
            const std::unique_ptr<DcmDataset> dataset =
                headers.ParseIfDicom(std::move(head), wholeFile, m_fields, kind, [&](std::string& bytes) {
                    restRead = reader.ReadRest([&](const char* data, std::size_t size) {
                        bytes.append(data, size);
                        return true;
                    });
                    return restRead;
                });
            if (!restRead) {
                Refuse(reader.Error());
                ok = false;
                return;
            }
            found.isImage = kind == FileStartKind::Part10 || kind == FileStartKind::BareDataSet;
            if (dataset)
                TakeScannedHeader(*dataset, m_fields, found.image, found.keys, characterSets);
            found.keys.sourcePath = found.image.m_sourcePath;
            found.problem = toolkitErrors.FirstError();
            m_entries.push_back(std::move(found));
        }
        if (!reader.Error().empty()) {
            Refuse(reader.Error());
            ok = false;
        }
    });
    return ok;
}

void ArchiveWalk::AddImage(const EntryFound& found, WalkResult& to)
{
    if (!found.problem.empty())
        to.headerProblems.emplace_back(to.images.size(), found.problem);
    to.images.push_back(found.image);
}

void ArchiveWalk::TakeScan()
{
    m_result.scanned = true;
    std::vector<SetOrderKeys> keys;
    for (EntryFound& found : m_entries)
        if (found.isImage) {
            AddImage(found, m_result);
            keys.push_back(found.keys);
        }
    SortIntoSetOrder(m_result.images, keys, m_result.headerProblems);
}

bool ArchiveWalk::TakeDicomDir(bool missingAllowed)
{
    if (!m_dicomDir)
        return false;
    std::optional<FileIdList> fileIds = FourthLevelFileIdsInBytes(*m_dicomDir, kMaxDicomDirNesting);
    if (!fileIds)
        return false;
    std::unordered_map<std::string, std::size_t> byKey;
    for (std::size_t index = 0; index < m_entries.size(); ++index)
        byKey.emplace(EntryKey(SplitEntryPath(m_entries[index].path)), index);
    // A DICOMDIR may list a hard link's name: its image is the file that
    // holds the data. (A scan takes that file once, under its own name.)
    for (const auto& [name, holder] : m_hardLinks)
        if (const auto found = byKey.find(EntryKey(SplitEntryPath(holder))); found != byKey.end())
            byKey.emplace(EntryKey(SplitEntryPath(name)), found->second);

    // As in a folder, a record whose ID is no path inside the set is skipped,
    // and one whose file is not there is a missing image.
    std::vector<char> listed(m_entries.size(), 0);
    // Per record: its entry, or m_entries.size() for none.
    std::vector<std::size_t> listedEntries(fileIds->size(), m_entries.size());
    WalkResult taken;
    for (std::size_t record = 0; record < fileIds->size(); ++record) {
        const std::optional<std::string>& fileId = (*fileIds)[record];
        std::vector<std::string> components;
        if (!fileId || !fileset::SplitReferencedFileId(*fileId, components))
            continue;
        components.insert(components.begin(), m_dicomDirFolder.begin(), m_dicomDirFolder.end());
        const auto found = byKey.find(EntryKey(components));
        if (found == byKey.end()) {
            std::string path;
            for (const std::string& component : components)
                path += (path.empty() ? "" : "/") + component;
            CImageRecord missing;
            missing.m_sourcePath = SourcePathOf(m_settings.m_sourceFolder, path);
            missing.m_sourceMissing = true;
            taken.images.push_back(std::move(missing));
            continue;
        }
        listed[found->second] = 1;
        listedEntries[record] = found->second;
        AddImage(m_entries[found->second], taken);
    }
    const bool lost = std::any_of(taken.images.begin(), taken.images.end(),
                                  [](const CImageRecord& image) { return image.m_sourceMissing; });
    if (!missingAllowed && (lost || taken.images.empty()))
        return false;
    m_result.images = std::move(taken.images);
    m_result.headerProblems = std::move(taken.headerProblems);
    if (m_settings.m_checkDicomDir)
        CheckDicomDir(listed, listedEntries);
    return true;
}

void ArchiveWalk::CheckDicomDir(const std::vector<char>& listed, const std::vector<std::size_t>& listedEntries)
{
    std::size_t unlisted = 0;
    for (std::size_t index = 0; index < m_entries.size(); ++index)
        if (m_entries[index].isImage && !listed[index]) {
            ++unlisted;
            m_result.warnings.push_back(
                {"The DICOMDIR does not list the DICOM file " + m_entries[index].image.m_sourcePath + ".",
                 std::string()});
        }
    m_result.notListed = unlisted;
    const std::optional<FileIdList> uids = FourthLevelInstanceUidsInBytes(*m_dicomDir, kMaxDicomDirNesting);
    if (!uids)
        return;
    if (uids->size() != listedEntries.size())
        return;
    for (std::size_t index = 0; index < listedEntries.size(); ++index) {
        if (listedEntries[index] >= m_entries.size() || !(*uids)[index])
            continue;
        const CImageRecord& image = m_entries[listedEntries[index]].image;
        if (!image.m_instanceUid.empty() && *(*uids)[index] != image.m_instanceUid)
            m_result.warnings.push_back({"The DICOMDIR lists " + image.m_sourcePath + " as the image " +
                                             *(*uids)[index] + ", but the file holds the image " + image.m_instanceUid +
                                             ".",
                                         std::string()});
    }
}

} // namespace

bool IsArchiveSource(const std::string& path)
{
    return platform::GetFileKind(path, true) == platform::FileKind::Regular;
}

bool LooksLikeArchive(const std::string& path)
{
    std::string extension = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".iso" || extension == ".zip")
        return true;
    ArchiveReader reader;
    std::string error;
    return reader.Open(path, error);
}

std::string EntryPathOf(const std::string& archive, const std::string& sourcePath)
{
    std::string entry = sourcePath.substr(std::min(sourcePath.size(), archive.size() + 1));
    std::replace(entry.begin(), entry.end(), platform::kPathSeparator, '/');
    return entry;
}

WalkResult ArchiveSource::Walk(const RunSettings& settings) const
{
    WalkResult result;
    result.archive = true;
    ArchiveWalk walk(settings, result);
    if (!walk.ReadEntries())
        return result;
    switch (settings.m_sourceMode) {
    case SourceMode::Scan: walk.TakeScan(); break;
    case SourceMode::DicomDir:
        if (!walk.TakeDicomDir(true))
            result.refused = "The archive " + settings.m_sourceFolder +
                             (walk.HasDicomDir() ? " holds a DICOMDIR that cannot be read." : " holds no DICOMDIR.");
        break;
    case SourceMode::Auto:
        if (!walk.TakeDicomDir(false)) {
            result.warnings.push_back({"The images of " + settings.m_sourceFolder + " are found by a scan: " +
                                           (walk.HasDicomDir() ? "its DICOMDIR does not list every image it holds"
                                                               : "it has no readable DICOMDIR") +
                                           ".",
                                       std::string()});
            walk.TakeScan();
        }
        break;
    }
    return result;
}

DigestsByPath DigestArchiveImages(const std::string& archive, const std::vector<const CImageRecord*>& images,
                                  std::string& error)
{
    std::unordered_map<std::string, std::size_t> wanted;
    for (std::size_t index = 0; index < images.size(); ++index)
        wanted.emplace(EntryPathOf(archive, images[index]->m_sourcePath), index);
    DigestsByPath digests;
    ReadArchiveEntries(
        archive, wanted,
        [&](std::size_t index, ArchiveReader& reader, const ArchiveEntry&) {
            std::string bytes;
            if (!reader.Read(std::size_t(-1), bytes))
                return false;
            digests.emplace(images[index]->m_sourcePath, DigestBytes(bytes));
            return true;
        },
        error);
    return digests;
}

bool ReadArchiveEntries(const std::string& archive, const std::unordered_map<std::string, std::size_t>& wanted,
                        const std::function<bool(std::size_t, ArchiveReader&, const ArchiveEntry&)>& take,
                        std::string& error)
{
    ArchiveReader reader;
    if (!reader.Open(archive, error))
        return false;
    ArchiveEntry entry;
    std::size_t left = wanted.size();
    while (left > 0 && reader.Next(entry)) {
        if (entry.kind != ArchiveEntryKind::File)
            continue;
        const auto found = wanted.find(entry.path);
        if (found == wanted.end())
            continue;
        --left;
        if (!take(found->second, reader, entry)) {
            error = reader.Error();
            return false;
        }
    }
    error = reader.Error();
    return error.empty();
}

} // namespace engine
