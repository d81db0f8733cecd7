// SPDX-License-Identifier: BSD-3-Clause
// Moving or copying each image to its new name, and removing the sources.
#include "FileTransfer.h"
#include "EarlierRun.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"

#include "platform/DurableTransfers.h"
#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/PathJoin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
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
    FileTransfer(const RunSettings& settings, const ImageList& images, TransferResult& result)
        : m_settings(settings), m_images(images), m_result(result)
    {
    }

    // Transfers every record's file, in order. False when it stopped at a
    // file that could not be transferred (the error has been shown); the
    // records after it are left alone.
    bool TransferFiles(RunFeedback& feedback);

    // With the delete-source option, after a completed transfer: deletes the
    // DICOMDIR and the source entries and shows the final status text. False
    // when something could not be removed.
    bool RemoveSources(const SourceCleanupList& cleanups, RunFeedback& feedback) const;

private:
    // Removes what the delete-source option removes of the source folder
    // `source`; false when something could not be removed.
    bool RemoveSource(const SourceCleanup& cleanup, std::uint32_t source) const;
    // Removes the folders of `source`'s images that they left empty, and
    // those above them that this empties, up to the source folder.
    bool RemoveEmptiedFolders(const SourceCleanup& cleanup, std::uint32_t source) const;
    // Notes that the image at `index` could not be transferred, and why (the
    // system's last error), for the user to act on.
    void NoteFailure(std::size_t index);
    // Names the copies waiting in `transfers`; when one cannot be, shows the
    // error for its image and returns false. `last` is the last record given
    // a destination so far.
    bool CommitTransfers(platform::DurableTransfers& transfers, std::size_t last, RunFeedback& feedback);
    // Shows the error that stopped the run.
    void ShowFailure(RunFeedback& feedback) const { feedback.ShowError(messages::kCopyError, m_result.failure); }

    const RunSettings& m_settings;
    const ImageList& m_images;
    TransferResult& m_result;
};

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
                        RunFeedback& feedback)
{
    TransferResult result;
    result.fates.assign(images.size(), ImageFate::NotReached);
    FileTransfer transfer(settings, images, result);
    // After a transfer that stopped, the untransferred files and the DICOMDIR
    // that still describes them must stay: nothing is removed.
    if (!transfer.TransferFiles(feedback))
        result.outcome = RunOutcome::TransferStopped;
    else if (!transfer.RemoveSources(cleanups, feedback))
        result.outcome = RunOutcome::SourcesNotRemoved;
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

bool FileTransfer::TransferFiles(RunFeedback& feedback)
{
    const std::size_t count = m_images.size();

    const bool moveMode = MovesFiles(m_settings);
    // Copies read each file whole, one after the other: the files a few
    // places ahead are asked for meanwhile, so that on a cold medium their
    // reads overlap instead of waiting one by one. (A move only renames.) A
    // file whose header read took it in whole is in memory already.
    const std::size_t readAhead = moveMode ? 0 : kCopyReadAhead;
    auto askAhead = [](const CImageRecord& record) {
        if (!record.m_headReadWhole && !record.m_done && !record.m_duplicate)
            platform::HintWillCopy(record.m_sourcePath);
    };
    for (std::size_t i = 0; i < std::min(readAhead, count); ++i)
        askAhead(m_images[i]);

    // Copies wait unnamed until a flush has made a group of them durable;
    // only then do they get their names, in record order.
    platform::DurableTransfers transfers(m_settings.m_destFolder);
    for (std::size_t i = 0; i < count; ++i) {
        const CImageRecord& record = m_images[i];
        if (readAhead > 0 && i + readAhead < count)
            askAhead(m_images[i + readAhead]);

        char status[64];
        std::snprintf(status, sizeof status, statustexts::kWorkingFile, static_cast<int>(i), static_cast<int>(count));
        feedback.ShowStatus(status);
        if (record.m_done) {
            m_result.fates[i] = ImageFate::Done;
            continue;
        }
        if (record.m_duplicate) {
            m_result.fates[i] = ImageFate::Duplicate;
            continue;
        }

        bool transferred = false;
        if (moveMode) {
            const auto attributes = platform::GetEntryAttributes(record.m_sourcePath);
            if (attributes && attributes->readOnly)
                platform::SetReadOnly(record.m_sourcePath, false);
            // A rename must not overtake the copies that still wait for their names.
            if (transfers.MustCommitBeforeMove(record.m_sourcePath) && !CommitTransfers(transfers, i, feedback))
                return false;
            transferred = transfers.Move(record.m_sourcePath, record.m_destPath, i);
        }
        if (!transferred)
            transferred = transfers.Copy(record.m_sourcePath, record.m_destPath, i);
        if (transferred) {
            m_result.fates[i] = ImageFate::Transferred;
            if (transfers.GroupFull() && !CommitTransfers(transfers, i, feedback))
                return false;
            continue;
        }

        // This image cannot be transferred; the ones before it are, first.
        NoteFailure(i);
        if (!CommitTransfers(transfers, i, feedback))
            return false;
        // The names given become durable, and the sources moved across file
        // systems go; the run has failed whatever this flush reports.
        (void)transfers.Flush();
        ShowFailure(feedback);
        return false;
    }
    if (!CommitTransfers(transfers, count - 1, feedback))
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

bool FileTransfer::CommitTransfers(platform::DurableTransfers& transfers, std::size_t last, RunFeedback& feedback)
{
    if (transfers.Commit())
        return true;
    // The transfer stops at the image that could not be given its name; the
    // images after it, up to `last`, are neither named nor transferred.
    const std::size_t failed = transfers.FailedItem();
    NoteFailure(failed);
    for (std::size_t i = failed + 1; i <= last; ++i)
        m_result.fates[i] = ImageFate::NotReached;
    (void)transfers.Flush(); // as for any other stop
    ShowFailure(feedback);
    return false;
}

bool FileTransfer::RemoveSources(const SourceCleanupList& cleanups, RunFeedback& feedback) const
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

bool FileTransfer::RemoveSource(const SourceCleanup& cleanup, std::uint32_t source) const
{
    bool failed = false;
    if (!cleanup.dicomDir.empty() && !platform::RemoveFile(cleanup.dicomDir))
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
            if (image.m_destPath.size() > folderLength)
                renamedHere.insert(platform::FileNameKey(image.m_destPath.substr(folderLength)));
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
        const bool removed = attributes->folder ? platform::RemoveFolder(path) : platform::RemoveFile(path);
        if (!removed)
            failed = true;
    }
    return !failed;
}

bool FileTransfer::RemoveEmptiedFolders(const SourceCleanup& cleanup, std::uint32_t source) const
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
        if (!platform::RemoveFolder(folder))
            failed = true;
    }
    return !failed;
}

} // namespace engine
