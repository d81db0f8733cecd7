// SPDX-License-Identifier: BSD-3-Clause
// Moving or copying each image to its new name, and removing the sources.
#include "RenameJob.h"
#include "StatusTexts.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/PathJoin.h"

#include <algorithm>
#include <cstdio>

namespace {

// How many files ahead of the one being copied are asked for. Copying
// 5,000 images from a cold cache took 1.25 s with 8 or 32, 1.9 s with none.
constexpr std::size_t kCopyReadAhead = 8;

// Which image could not be transferred, and why, for the user to act on.
std::string FailureDetails(const std::string& source, const std::string& destination)
{
    return "Source: " + source + "\nDestination: " + destination + "\nReason: " + platform::LastErrorText();
}

} // namespace

bool CRenameJob::MovesFiles(const RunSettings& settings)
{
    // The same folder may be spelt in other ways: in another letter case
    // where the file system ignores case, with a trailing separator, through
    // a link. Copies beside the originals under new names would double the
    // set in place, so the folder itself decides.
    return settings.m_deleteSource || settings.m_sourceFolder == settings.m_destFolder ||
           platform::IsSameFolder(settings.m_sourceFolder, settings.m_destFolder);
}

bool CRenameJob::IsMoveMode() const
{
    return MovesFiles(m_settings);
}

bool CRenameJob::NameTakenEarlier(std::size_t index) const
{
    const std::string key = platform::FileNameKey(m_images[index]->m_destPath);
    for (std::size_t earlier = 0; earlier < index; ++earlier)
        if (platform::FileNameKey(m_images[earlier]->m_destPath) == key)
            return true;
    return false;
}

TransferOutcome CRenameJob::TransferFiles(RunFeedback& feedback)
{
    const std::size_t count = m_images.size();

    const bool moveMode = IsMoveMode();
    // Copies read each file whole, one after the other: the files a few
    // places ahead are asked for meanwhile, so that on a cold medium their
    // reads overlap instead of waiting one by one. (A move only renames.)
    const std::size_t readAhead = moveMode ? 0 : kCopyReadAhead;
    for (std::size_t i = 0; i < std::min(readAhead, count); ++i)
        platform::HintWillCopy(m_images[i]->m_sourcePath);
    platform::FileSystemFlush flush(m_settings.m_destFolder);
    m_nameLimit = platform::GetNameLimit(m_settings.m_destFolder);
    bool copied = false;
    for (std::size_t i = 0; i < count; ++i) {
        CImageRecord& record = *m_images[i];
        BuildDestination(record);
        if (readAhead > 0 && i + readAhead < count)
            platform::HintWillCopy(m_images[i + readAhead]->m_sourcePath);

        char status[64];
        std::snprintf(status, sizeof status, StatusTexts::kWorkingFile, static_cast<int>(i), static_cast<int>(count));
        feedback.ShowStatus(status);

        if (moveMode) {
            const std::uint32_t attributes = platform::GetFileAttributes(record.m_sourcePath);
            if (attributes != platform::INVALID_FILE_ATTRIBUTES &&
                (attributes & platform::FILE_ATTRIBUTE_READONLY) != 0)
                platform::SetFileAttributes(record.m_sourcePath, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
            if (platform::MoveFile(record.m_sourcePath, record.m_destPath))
                continue;
        }
        if (platform::CopyFile(record.m_sourcePath, record.m_destPath, true)) {
            copied = true;
            continue;
        }

        std::string details = FailureDetails(record.m_sourcePath, record.m_destPath);
        // A prior and a current study with the same description get the
        // same names; the series date would tell them apart.
        if (!m_settings.m_useDate && NameTakenEarlier(i))
            details += "\nAn earlier image of this run got the same name: " + feedback.DateOptionName() +
                       " can tell a prior and a current study apart.";
        feedback.ShowError(StatusTexts::kCopyError, details);
        return TransferOutcome::Stopped;
    }
    // What was copied reaches the disk before the run reports success, and
    // before anything is removed from the source. When the disk cannot
    // confirm that, the copies may not survive: report the transfer as failed.
    // Renames alone leave no data to flush (a move to another file system
    // flushes its own copy), and flushing a whole busy file system can take
    // longer than the run itself.
    if (copied && !flush.Flush()) {
        feedback.ShowError(StatusTexts::kCopyError, "Could not flush the copies in " + m_settings.m_destFolder +
                                                        " to disk: " + platform::LastErrorText());
        return TransferOutcome::Stopped;
    }
    return TransferOutcome::Completed;
}

void CRenameJob::RemoveSources(RunFeedback& feedback)
{
    if (!m_settings.m_deleteSource)
        return;
    // After a transfer that stopped, the untransferred files and the DICOMDIR
    // that still describes them must stay: remove nothing. A run that found
    // no image has nothing it could safely remove either.
    if (m_transferOutcome != TransferOutcome::Completed)
        return;

    bool failed = false;
    if (!platform::DeleteFile(m_settings.m_dicomDirPath))
        failed = true;

    // When the images went into the source folder itself, a top-level entry
    // can carry the name one of them was given (in any letter case where the
    // file system ignores case): that is a renamed image now, not a source,
    // and stays.
    std::unordered_set<std::string> renamedHere;
    if (platform::IsSameFolder(m_settings.m_sourceFolder, m_settings.m_destFolder)) {
        const std::size_t folderLength = m_settings.m_destFolder.size() + 1;
        for (const auto& image : m_images)
            if (image->m_destPath.size() > folderLength)
                renamedHere.insert(platform::FileNameKey(image->m_destPath.substr(folderLength)));
    }

    for (const auto& entry : m_sourceEntries) {
        if (renamedHere.count(platform::FileNameKey(*entry)) != 0)
            continue;
        const std::string path = platform::JoinPath(m_settings.m_sourceFolder, *entry);
        const std::uint32_t attributes = platform::GetFileAttributes(path);
        if (attributes == platform::INVALID_FILE_ATTRIBUTES)
            continue;
        if (attributes & platform::FILE_ATTRIBUTE_READONLY)
            platform::SetFileAttributes(path, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
        const bool removed = (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ? platform::RemoveDirectory(path)
                                                                               : platform::DeleteFile(path);
        if (!removed)
            failed = true;
    }

    m_removalFailed = failed;
    feedback.ShowStatus(failed ? std::string(StatusTexts::kDone) + StatusTexts::kRemovalNote
                               : std::string(StatusTexts::kDone));
}
