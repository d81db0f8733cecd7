// SPDX-License-Identifier: BSD-3-Clause
// Moving or copying each image to its new name, and removing the sources.
#include "FileTransfer.h"
#include "EarlierRun.h"
#include "ImageContents.h"
#include "record/ManifestWriter.h"
#include "source/ArchiveSource.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"

#include "platform/DurableTransfers.h"
#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/FileSystemInfo.h"
#include "platform/PathJoin.h"
#include "platform/PrivateFiles.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// How many files ahead of the one being copied are asked for. Copying
// 5,000 images from a cold cache took 1.25 s with 8 or 32, 1.9 s with none.
constexpr std::size_t kCopyReadAhead = 8;

// The transfer of one run: it borrows the run's settings and lists for
// the call and fills in what it did.
class FileTransfer
{
public:
    FileTransfer(const RunSettings& settings, const ImageList& images, const SourceCleanupList& cleanups,
                 TransferResult& result, ManifestWriter* manifest)
        : m_settings(settings), m_images(images), m_cleanups(cleanups), m_result(result), m_manifest(manifest)
    {
        if (m_manifest)
            m_lines.resize(images.size());
    }

    // Records what the run did with the images it made or skipped that the
    // manifest does not hold yet, and ends it as `outcome` says.
    void FinishManifest(RunOutcome outcome);

    // Transfers every record's file, in order, those from archives after
    // the others, in each archive's order. False when it stopped at a file
    // that could not be transferred (the error has been shown); the records
    // after it are left alone.
    bool TransferFiles(const SourceCleanupList& cleanups, RunFeedback& feedback);

    // With the delete-source option, after a completed transfer: deletes the
    // DICOMDIR and the source entries and shows the final status text. False
    // when something could not be removed.
    bool RemoveSources(const SourceCleanupList& cleanups, RunFeedback& feedback);

private:
    // Removes what the delete-source option removes of the source folder
    // `source`; false when something could not be removed.
    bool RemoveSource(const SourceCleanup& cleanup, std::uint32_t source);
    // Removes the folders of `source`'s images that they left empty, and
    // those above them that this empties, up to the source folder.
    bool RemoveEmptiedFolders(const SourceCleanup& cleanup, std::uint32_t source);
    // Notes that the image at `index` could not be transferred, and why (the
    // system's last error), for the user to act on.
    void NoteFailure(std::size_t index);
    // Copies the images of the archive `cleanup` names out of it, in one
    // pass, into `transfers`; false when the run stops (the error has been
    // shown).
    bool CopyFromArchive(const SourceCleanup& cleanup, std::uint32_t source, platform::DurableTransfers& transfers,
                         RunFeedback& feedback);
    // Shows the status of the next image transferred or skipped.
    void ShowProgress(RunFeedback& feedback);
    // After the transfer of the image at `index` was made: names the group
    // when it is full. False when the run stops.
    bool Made(std::size_t index, platform::DurableTransfers& transfers, RunFeedback& feedback);
    // Notes that the image at `index` could not be transferred, names the
    // copies made before it, and shows the error.
    void StopAt(std::size_t index, platform::DurableTransfers& transfers, RunFeedback& feedback);
    // Names the copies waiting in `transfers`; when one cannot be, shows the
    // error for its image and returns false.
    bool CommitTransfers(platform::DurableTransfers& transfers, RunFeedback& feedback);
    // Makes the folders above `path` that are still missing, up to the
    // destination folder; false when one cannot be made (the system's error
    // is the last).
    bool MakeFoldersFor(const std::string& path);
    // The manifest's line of the image at `index`, made or skipped: its
    // paths; `digest` when the transfer hashed it.
    void NoteLine(std::size_t index, std::optional<FileDigest> digest);
    // The path of `path`, inside `folder`, as a manifest writes it.
    static std::string RelativePath(const std::string& folder, const std::string& path);
    // Shows the error that stopped the run.
    void ShowFailure(RunFeedback& feedback) const { feedback.ShowError(messages::kCopyError, m_result.failure); }

    const RunSettings& m_settings;
    const ImageList& m_images;
    const SourceCleanupList& m_cleanups;
    TransferResult& m_result;
    ManifestWriter* m_manifest;
    // With a manifest: each image's line, until it is handed to the manifest.
    std::vector<std::optional<ManifestImage>> m_lines;
    // The run's transfers, while they last.
    platform::DurableTransfers* m_transfers = nullptr;
    // With a manifest: the folders the run removed from the sources, and
    // the DICOMDIRs it deleted with the copies it kept of them.
    std::vector<ManifestFolder> m_removedFolders;
    std::vector<ManifestDicomDir> m_keptDicomDirs;
    // Keeps a copy of `cleanup`'s DICOMDIR beside the manifest before it
    // goes; false when it cannot, and then it stays.
    bool KeepDicomDir(const SourceCleanup& cleanup, std::uint32_t source);
    // Removes the folder `path` of the source `source` and notes it.
    bool RemoveSourceFolder(const std::string& folder, const std::string& path, std::uint32_t source);
    // The images transferred since the last commit, in the order made.
    std::vector<std::size_t> m_pending;
    std::size_t m_shown = 0; // images whose status was shown
    // The folders inside the destination known to stand.
    std::unordered_set<std::string> m_folders;
};

bool FileTransfer::MakeFoldersFor(const std::string& path)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    if (separator == std::string::npos || separator <= m_settings.m_destFolder.size())
        return true;
    const std::string folder = path.substr(0, separator);
    if (m_folders.count(folder) != 0)
        return true;
    if (!MakeFoldersFor(folder))
        return false;
    // A folder of that name made before (by an earlier run or by hand) is
    // used as it is; anything else stops the run at this image.
    if (platform::GetFileKind(folder) != platform::FileKind::Directory) {
        if (!platform::CreateFolder(folder))
            return false;
        m_result.createdFolders.push_back(folder);
        if (m_manifest) {
            ManifestFolder made;
            made.path = RelativePath(m_settings.m_destFolder, folder);
            m_manifest->Add(ManifestFolderLine(made), m_transfers->Flushes());
        }
    }
    m_folders.insert(folder);
    return true;
}

void FileTransfer::NoteFailure(std::size_t index)
{
    const CImageRecord& record = m_images[index];
    m_result.failedImage = index;
    m_result.fates[index] = ImageFate::Failed;
    m_result.failure = "Source: " + record.m_sourcePath + "\nDestination: " + record.m_destPath +
                       "\nReason: " + platform::LastErrorText();
}

} // namespace

TransferResult Transfer(const RunSettings& settings, const ImageList& images, const SourceCleanupList& cleanups,
                        RunFeedback& feedback, ManifestWriter* manifest)
{
    TransferResult result;
    result.fates.assign(images.size(), ImageFate::NotReached);
    FileTransfer transfer(settings, images, cleanups, result, manifest);
    // After a transfer that stopped, the untransferred files and the DICOMDIR
    // that still describes them must stay: nothing is removed.
    if (!transfer.TransferFiles(cleanups, feedback))
        result.outcome = RunOutcome::TransferStopped;
    else if (!transfer.RemoveSources(cleanups, feedback))
        result.outcome = RunOutcome::SourcesNotRemoved;
    transfer.FinishManifest(result.outcome);
    return result;
}

bool MovesFiles(const RunSettings& settings)
{
    // The same folder may be spelt in other ways: in another letter case
    // where the file system ignores case, with a trailing separator, through
    // a link. Copies beside the originals under new names would double the
    // set in place, so the folder itself decides.
    return settings.m_deleteSource || settings.m_sourceFolder == settings.m_destFolder ||
           platform::IsSameFolder(settings.m_sourceFolder, settings.m_destFolder);
}

bool FileTransfer::TransferFiles(const SourceCleanupList& cleanups, RunFeedback& feedback)
{
    const std::size_t count = m_images.size();
    const auto fromArchive = [&](const CImageRecord& record) { return cleanups[record.m_source].archive; };

    const bool moveMode = MovesFiles(m_settings);
    // Copies read each file whole, one after the other: the files a few
    // places ahead are asked for meanwhile, so that on a cold medium their
    // reads overlap instead of waiting one by one. (A move only renames.) A
    // file whose header read took it in whole is in memory already.
    const std::size_t readAhead = moveMode ? 0 : kCopyReadAhead;
    auto askAhead = [&](const CImageRecord& record) {
        if (!record.m_headReadWhole && !record.m_done && !record.m_duplicate && !fromArchive(record))
            platform::HintWillCopy(record.m_sourcePath);
    };
    for (std::size_t i = 0; i < std::min(readAhead, count); ++i)
        askAhead(m_images[i]);

    // Copies wait unnamed until a flush has made a group of them durable;
    // only then do they get their names, in record order.
    platform::DurableTransfers transfers(m_settings.m_destFolder);
    m_transfers = &transfers;
    for (std::size_t i = 0; i < count; ++i) {
        const CImageRecord& record = m_images[i];
        if (readAhead > 0 && i + readAhead < count)
            askAhead(m_images[i + readAhead]);
        const bool skipped = record.m_done || record.m_duplicate;
        // An archive's images follow in its own order, in one pass over it.
        if (!skipped && fromArchive(record))
            continue;

        ShowProgress(feedback);
        if (skipped) {
            m_result.fates[i] = record.m_done ? ImageFate::Done : ImageFate::Duplicate;
            continue;
        }
        // A move reads each file once for the manifest, before it goes; a
        // copy hashes the bytes as it copies them.
        std::optional<FileDigest> digest;
        platform::Sha256 copyHash;
        if (m_manifest && moveMode)
            digest = DigestWholeFile(record.m_sourcePath);

        bool transferred = false;
        if (!MakeFoldersFor(record.m_destPath)) {
            StopAt(i, transfers, feedback);
            return false;
        }
        if (moveMode) {
            const auto attributes = platform::GetEntryAttributes(record.m_sourcePath);
            if (attributes && attributes->readOnly)
                platform::SetReadOnly(record.m_sourcePath, false);
            // A rename must not overtake the copies that still wait for their names.
            if (transfers.MustCommitBeforeMove(record.m_sourcePath) && !CommitTransfers(transfers, feedback))
                return false;
            transferred = transfers.Move(record.m_sourcePath, record.m_destPath, i);
        }
        if (!transferred) {
            transferred = transfers.Copy(record.m_sourcePath, record.m_destPath, i, m_manifest ? &copyHash : nullptr);
            if (transferred && m_manifest && !digest) {
                digest = FileDigest{platform::Sha256::Hex(copyHash.Finish()), 0};
                (void)platform::GetFileSize(record.m_sourcePath, digest->size);
            }
        }
        if (!transferred) {
            StopAt(i, transfers, feedback);
            return false;
        }
        if (m_manifest)
            NoteLine(i, digest);
        if (!Made(i, transfers, feedback))
            return false;
    }
    for (std::size_t source = 0; source < cleanups.size(); ++source)
        if (cleanups[source].archive &&
            !CopyFromArchive(cleanups[source], static_cast<std::uint32_t>(source), transfers, feedback))
            return false;
    if (!CommitTransfers(transfers, feedback))
        return false;
    // What was copied or renamed reaches the disk before the run reports
    // success, and before anything is removed from the source. When the disk
    // cannot confirm that, the transfers may not survive: report the
    // transfer as failed.
    if (!transfers.Flush()) {
        m_result.failure = "Could not flush the transferred files in " + m_settings.m_destFolder +
                           " to disk: " + platform::LastErrorText();
        ShowFailure(feedback);
        return false;
    }
    return true;
}

void FileTransfer::ShowProgress(RunFeedback& feedback)
{
    char status[64];
    std::snprintf(status, sizeof status, statustexts::kWorkingFile, static_cast<int>(m_shown++),
                  static_cast<int>(m_images.size()));
    feedback.ShowStatus(status);
}

bool FileTransfer::Made(std::size_t index, platform::DurableTransfers& transfers, RunFeedback& feedback)
{
    m_result.fates[index] = ImageFate::Transferred;
    m_pending.push_back(index);
    return !transfers.GroupFull() || CommitTransfers(transfers, feedback);
}

void FileTransfer::StopAt(std::size_t index, platform::DurableTransfers& transfers, RunFeedback& feedback)
{
    // This image cannot be transferred; the ones before it are, first.
    NoteFailure(index);
    if (!CommitTransfers(transfers, feedback)) {
        m_result.fates[index] = ImageFate::NotReached; // the run stopped before it
        return;
    }
    // The names given become durable, and the sources moved across file
    // systems go; the run has failed whatever this flush reports.
    (void)transfers.Flush();
    ShowFailure(feedback);
}

bool FileTransfer::CopyFromArchive(const SourceCleanup& cleanup, std::uint32_t source,
                                   platform::DurableTransfers& transfers, RunFeedback& feedback)
{
    std::unordered_map<std::string, std::size_t> wanted;
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = m_images[index];
        if (image.m_source == source && !image.m_done && !image.m_duplicate)
            wanted.emplace(EntryPathOf(cleanup.folder, image.m_sourcePath), index);
    }
    if (wanted.empty())
        return true;
    bool stopped = false;
    std::string error;
    const bool read = ReadArchiveEntries(
        cleanup.folder, wanted,
        [&](std::size_t index, ArchiveReader& reader, const ArchiveEntry& entry) {
            ShowProgress(feedback);
            if (!MakeFoldersFor(m_images[index].m_destPath)) {
                StopAt(index, transfers, feedback);
                stopped = true;
                return false;
            }
            std::string block;
            platform::Sha256 hash;
            FileDigest digest;
            const auto next = [&](char* buffer, std::size_t size) -> std::ptrdiff_t {
                block.clear();
                if (!reader.Read(size, block)) {
                    platform::SetLastErrorText(reader.Error());
                    return -1;
                }
                std::copy(block.begin(), block.end(), buffer);
                if (m_manifest) {
                    hash.Update(block.data(), block.size());
                    digest.size += block.size();
                }
                return static_cast<std::ptrdiff_t>(block.size());
            };
            if (!transfers.CopyStream(next, entry.modified, m_images[index].m_destPath, index)) {
                StopAt(index, transfers, feedback);
                stopped = true;
                return false;
            }
            if (m_manifest) {
                digest.sha256 = platform::Sha256::Hex(hash.Finish());
                NoteLine(index, digest);
            }
            wanted.erase(entry.path);
            if (!Made(index, transfers, feedback)) {
                stopped = true;
                return false;
            }
            return true;
        },
        error);
    if (stopped)
        return false;
    if (read && wanted.empty())
        return true;
    // The archive ended, or broke, before every image was read from it.
    const std::size_t first =
        wanted.empty() ? 0 : std::min_element(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) {
                                 return a.second < b.second;
                             })->second;
    platform::SetLastErrorText(error.empty() ? "the entry is no longer in the archive" : error);
    StopAt(first, transfers, feedback);
    return false;
}

bool FileTransfer::CommitTransfers(platform::DurableTransfers& transfers, RunFeedback& feedback)
{
    if (transfers.Commit()) {
        if (m_manifest && !m_pending.empty()) {
            // Renames make no flush of their own: with a record to keep, a
            // group of them gets one, so that its lines follow.
            const std::uint64_t before = transfers.Flushes();
            for (const std::size_t index : m_pending)
                if (m_lines[index]) {
                    m_manifest->AddImage(*m_lines[index], before);
                    m_lines[index].reset();
                }
            if (transfers.Flushes() == before && !transfers.Flush()) {
                m_pending.clear();
                return true; // the final flush tells
            }
            if (!m_manifest->Advance(transfers.Flushes())) {
                m_result.failure =
                    "The manifest " + m_manifest->Path() + " could not be written: " + m_manifest->LastError();
                ShowFailure(feedback);
                m_pending.clear();
                return false;
            }
        }
        m_pending.clear();
        return true;
    }
    // The transfer stops at the image that could not be given its name; the
    // images made after it are neither named nor transferred.
    const std::size_t failed = transfers.FailedItem();
    const auto at = std::find(m_pending.begin(), m_pending.end(), failed);
    if (at != m_pending.end())
        for (auto later = at + 1; later != m_pending.end(); ++later)
            m_result.fates[*later] = ImageFate::NotReached;
    m_pending.clear();
    NoteFailure(failed);
    (void)transfers.Flush(); // as for any other stop
    ShowFailure(feedback);
    return false;
}

bool FileTransfer::RemoveSources(const SourceCleanupList& cleanups, RunFeedback& feedback)
{
    if (!m_settings.m_deleteSource)
        return true;

    bool failed = false;
    for (std::size_t source = 0; source < cleanups.size(); ++source)
        if (!RemoveSource(cleanups[source], static_cast<std::uint32_t>(source)))
            failed = true;

    feedback.ShowStatus(failed ? std::string(statustexts::kDone) + statustexts::kRemovalNote
                               : std::string(statustexts::kDone));
    return !failed;
}

bool FileTransfer::RemoveSource(const SourceCleanup& cleanup, std::uint32_t source)
{
    // Nothing comes out of an archive but copies.
    if (cleanup.archive)
        return true;
    bool failed = false;
    if (!cleanup.dicomDir.empty() && (!KeepDicomDir(cleanup, source) || !platform::RemoveFile(cleanup.dicomDir)))
        failed = true;

    // A move across file systems that stopped after naming its copy and
    // before removing the source left both: the copy has the same bytes and
    // was done, and the source goes now, as it would have then. In place the
    // files are only renamed, and a done image is its own source. A
    // duplicate's source goes as a moved image's would, unless it is the
    // very file that stays.
    const bool inPlace = platform::IsSameFolder(cleanup.folder, m_settings.m_destFolder);
    // The top-level entries that hold such a file stay whole.
    std::unordered_set<std::string> keptEntries;
    for (const CImageRecord& image : m_images) {
        if (image.m_source != source || image.m_sourceMissing)
            continue;
        const bool staysAsDuplicate = image.m_duplicate && platform::IsSameFile(image.m_sourcePath, image.m_destPath);
        if (staysAsDuplicate) {
            const std::string relative = NameInFolder(cleanup.folder, image.m_sourcePath);
            keptEntries.insert(platform::FileNameKey(relative.substr(0, relative.find_first_of("/\\"))));
            continue;
        }
        const bool doneElsewhere = !inPlace && image.m_done;
        if ((doneElsewhere || image.m_duplicate) && !platform::RemoveFile(image.m_sourcePath))
            failed = true;
    }
    if (cleanup.scanned)
        return RemoveEmptiedFolders(cleanup, source) && !failed;

    // When the images went into the source folder itself, a top-level entry
    // can carry the name one of them was given (in any letter case where the
    // file system ignores case): that is a renamed image now, not a source,
    // and stays.
    std::unordered_set<std::string> renamedHere;
    if (inPlace) {
        const std::size_t folderLength = m_settings.m_destFolder.size() + 1;
        for (const CImageRecord& image : m_images)
            if (image.m_destPath.size() > folderLength) {
                // A name in a folder the run made keeps that folder.
                const std::string name = image.m_destPath.substr(folderLength);
                renamedHere.insert(
                    platform::FileNameKey(name.substr(0, name.find_first_of(platform::kPathSeparators))));
            }
    }

    for (const std::string& entry : cleanup.entries) {
        if (renamedHere.count(platform::FileNameKey(entry)) != 0 ||
            keptEntries.count(platform::FileNameKey(entry)) != 0)
            continue;
        const std::string path = platform::JoinPath(cleanup.folder, entry);
        const auto attributes = platform::GetEntryAttributes(path);
        if (!attributes)
            continue;
        if (attributes->readOnly)
            platform::SetReadOnly(path, false);
        const bool removed =
            attributes->folder ? RemoveSourceFolder(cleanup.folder, path, source) : platform::RemoveFile(path);
        if (!removed)
            failed = true;
    }
    return !failed;
}

bool FileTransfer::RemoveEmptiedFolders(const SourceCleanup& cleanup, std::uint32_t source)
{
    // The folders the images lay in, each once; deeper ones are longer and
    // go first, so that a parent is looked at once its children are gone.
    std::set<std::string, std::function<bool(const std::string&, const std::string&)>> folders(
        [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    const std::size_t rootLength = cleanup.folder.size();
    for (const CImageRecord& image : m_images) {
        if (image.m_source != source)
            continue;
        for (std::size_t slash = image.m_sourcePath.find_last_of("/\\");
             slash != std::string::npos && slash > rootLength;
             slash = image.m_sourcePath.find_last_of("/\\", slash - 1))
            folders.insert(image.m_sourcePath.substr(0, slash));
    }
    bool failed = false;
    for (const std::string& folder : folders) {
        // A folder that still holds anything (other files, the destination)
        // is not emptied, and stays without a complaint.
        if (platform::GetFileKind(folder) != platform::FileKind::Directory || !platform::ListFolder(folder).empty())
            continue;
        if (!RemoveSourceFolder(cleanup.folder, folder, source))
            failed = true;
    }
    return !failed;
}

bool FileTransfer::KeepDicomDir(const SourceCleanup& cleanup, std::uint32_t source)
{
    if (!m_manifest)
        return true;
    // The copy is durable before the DICOMDIR goes: an undo restores it.
    constexpr std::size_t kMaxDicomDirBytes = std::size_t(1) << 30;
    std::string bytes;
    ManifestDicomDir kept;
    kept.source = source;
    kept.removed = RelativePath(cleanup.folder, cleanup.dicomDir);
    const std::string path = m_manifest->Path() + ".dicomdir-" + std::to_string(source);
    if (!platform::ReadWholeFile(cleanup.dicomDir, kMaxDicomDirBytes, bytes) ||
        !platform::CreatePrivateFile(path, bytes))
        return false;
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    kept.kept = separator == std::string::npos ? path : path.substr(separator + 1);
    m_keptDicomDirs.push_back(std::move(kept));
    return true;
}

bool FileTransfer::RemoveSourceFolder(const std::string& folder, const std::string& path, std::uint32_t source)
{
    if (!platform::RemoveFolder(path))
        return false;
    if (m_manifest) {
        ManifestFolder removed;
        removed.path = RelativePath(folder, path);
        removed.source = source;
        m_removedFolders.push_back(std::move(removed));
    }
    return true;
}

std::string FileTransfer::RelativePath(const std::string& folder, const std::string& path)
{
    std::string relative = NameInFolder(folder, path);
    if (platform::kPathSeparator != '/')
        std::replace(relative.begin(), relative.end(), platform::kPathSeparator, '/');
    return relative;
}

void FileTransfer::NoteLine(std::size_t index, std::optional<FileDigest> digest)
{
    const CImageRecord& record = m_images[index];
    const SourceCleanup& source = m_cleanups[record.m_source];
    ManifestImage line;
    line.source = record.m_source;
    line.from = source.archive ? EntryPathOf(source.folder, record.m_sourcePath)
                               : RelativePath(source.folder, record.m_sourcePath);
    line.to = RelativePath(m_settings.m_destFolder, record.m_destPath);
    line.uid = record.m_instanceUid;
    if (record.m_done)
        line.done = ManifestDone::Earlier;
    else if (record.m_duplicate)
        line.done = ManifestDone::Duplicate;
    else if (!MovesFiles(m_settings))
        line.done = ManifestDone::Copied;
    else
        line.done = platform::IsSameFolder(source.folder, m_settings.m_destFolder) ? ManifestDone::Renamed
                                                                                   : ManifestDone::Moved;
    // What was skipped is read where it lies, in the destination.
    if (!digest)
        digest = DigestWholeFile(record.m_destPath);
    if (digest) {
        line.sha256 = digest->sha256;
        line.size = digest->size;
    }
    m_lines[index] = std::move(line);
}

void FileTransfer::FinishManifest(RunOutcome outcome)
{
    if (!m_manifest)
        return;
    // What the run skipped, and the images it made that no commit recorded:
    // everything is durable by now, or the run stopped.
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const ImageFate fate = m_result.fates[index];
        if ((fate == ImageFate::Done || fate == ImageFate::Duplicate) && !m_lines[index])
            NoteLine(index, std::nullopt);
        if (m_lines[index] && fate != ImageFate::NotReached && fate != ImageFate::Failed)
            m_manifest->AddImage(*m_lines[index], 0);
    }
    for (ManifestFolder& folder : m_removedFolders)
        m_manifest->Add(ManifestFolderLine(folder), 0);
    for (ManifestDicomDir& dicomDir : m_keptDicomDirs)
        m_manifest->Add(ManifestDicomDirLine(dicomDir), 0);
    const char* how = outcome == RunOutcome::Completed           ? "completed"
                      : outcome == RunOutcome::SourcesNotRemoved ? "sources not removed"
                                                                 : "stopped";
    (void)m_manifest->Finish(how);
}

} // namespace engine
