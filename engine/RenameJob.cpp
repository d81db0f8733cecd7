// SPDX-License-Identifier: BSD-3-Clause
#include "RenameJob.h"
#include "CharacterSet.h"
#include "DicomDirTree.h"
#include "EarlierRun.h"
#include "FileTransfer.h"
#include "ImageValues.h"
#include "NamingHeader.h"
#include "OutputNameForm.h"

#include "engine/Messages.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The series date of the image at `path`, as the date option would put it
// into its name; empty when it has none.
std::string SeriesDateOf(const std::string& path)
{
    CImageRecord values;
    // Only a regular file is read, as in the walk: a pipe would block.
    if (platform::GetFileKind(path) != platform::FileKind::Regular)
        return std::string();
    // The toolkit parses nested sequences by recursion.
    platform::RunOnLargeStacks(1, kParseStackBytes, [&](std::size_t) {
        bool readWhole = false;
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        if (const std::unique_ptr<DcmDataset> dataset = headers.Read(path, true, readWhole))
            ReadImageAttributes(*dataset, true, values, characterSets);
    });
    return values.m_seriesDate;
}

} // namespace

CRenameJob::CRenameJob() : m_walk(m_settings, m_images, m_sourceEntries), m_naming(m_settings, m_seriesMax, m_maxSeries)
{
}

CRenameJob::~CRenameJob()
{
    ClearLists();
}

void CRenameJob::StartRun(const RunSettings& settings)
{
    m_settings = settings;
    ClearLists();
    m_maxSeries = 0;
    m_walk.Clear();
}

void CRenameJob::Prepare(const RunSettings& settings)
{
    StartRun(settings);
    m_walk.WalkDicomDir();
    // One listing of the destination serves every question about it.
    const DestinationNames destination(m_settings.m_destFolder);
    FindMovedImages(m_images, destination, m_settings.m_useDate);
    m_naming.CollectSeriesMax(m_images);
    m_naming.MeasureDestination();
    for (const auto& image : m_images)
        if (!image->m_done)
            m_naming.BuildDestination(*image);
    FindCopiedImages(m_images, destination);
    FindClashes(destination);
}

void CRenameJob::FindClashes(const DestinationNames& destination)
{
    // Renamed in place, an image directly in the folder frees its name as it
    // moves: a later image may take that name, an earlier one may not.
    std::unordered_map<std::string, std::size_t> movesAwayFrom;
    if (FileTransfer::MovesFiles(m_settings) &&
        platform::IsSameFolder(m_settings.m_sourceFolder, m_settings.m_destFolder))
        for (std::size_t index = 0; index < m_images.size(); ++index) {
            const CImageRecord& image = *m_images[index];
            const std::string entry = NameInFolder(m_settings.m_sourceFolder, image.m_sourcePath);
            if (!image.m_done && !image.m_sourceMissing && entry.find_first_of("/\\") == std::string::npos)
                movesAwayFrom.emplace(platform::FileNameKey(entry), index);
        }

    std::unordered_map<std::string, std::size_t> firstWithName;
    firstWithName.reserve(m_images.size());
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = *m_images[index];
        // A lost source has no name to take: its header was never read.
        if (image.m_done || image.m_sourceMissing)
            continue;
        const std::string name = NameInFolder(m_settings.m_destFolder, image.m_destPath);
        const std::string key = platform::FileNameKey(name);
        const auto [first, isFirst] = firstWithName.emplace(key, index);
        const auto leaving = movesAwayFrom.find(key);
        const bool freedBefore = leaving != movesAwayFrom.end() && leaving->second <= index;
        if (isFirst && (freedBefore || !destination.Has(name)))
            continue;
        m_taken.push_back(index);
        if (m_firstClash)
            continue;
        Clash clash;
        clash.image = index;
        clash.dateInName = m_settings.m_useDate;
        if (!isFirst) {
            clash.earlier = first->second;
            const CImageRecord& earlier = *m_images[first->second];
            clash.datesDiffer = m_settings.m_useDate
                                    ? image.m_seriesDate != earlier.m_seriesDate
                                    : SeriesDateOf(image.m_sourcePath) != SeriesDateOf(earlier.m_sourcePath);
        }
        m_firstClash = clash;
    }
}

RunPlan CRenameJob::MakePlan() const
{
    RunPlan plan;
    plan.warnings = m_walk.Warnings();
    plan.firstClash = m_firstClash;
    plan.transfers.reserve(m_images.size());
    const platform::NameLimit& limit = m_naming.NameLimit();
    auto taken = m_taken.begin();
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = *m_images[index];
        PlannedTransfer transfer;
        transfer.sourcePath = image.m_sourcePath;
        transfer.destPath = image.m_destPath;
        transfer.collides = taken != m_taken.end() && *taken == index;
        if (transfer.collides)
            ++taken;
        transfer.done = image.m_done;
        if (!image.m_done) {
            const std::string name = NameInFolder(m_settings.m_destFolder, image.m_destPath);
            transfer.nameTooLong = OutputNameLength(name, limit.unit) > limit.maxLength;
            transfer.sourceMissing = image.m_sourceMissing;
            if (image.m_sourceMissing)
                transfer.instanceUid = image.m_instanceUid;
        }
        plan.transfers.push_back(std::move(transfer));
    }
    for (const auto& [index, message] : m_walk.HeaderProblems())
        plan.transfers[index].headerProblem =
            DicomDirWalk::HeaderProblemText(plan.transfers[index].sourcePath, message);
    return plan;
}

RunOutcome CRenameJob::Run(const RunSettings& settings, RunFeedback& feedback)
{
    Prepare(settings);
    for (const RunWarning& warning : m_walk.Warnings())
        feedback.ShowWarning(warning.text, warning.details);
    for (const auto& [index, message] : m_walk.HeaderProblems())
        feedback.ShowWarning(DicomDirWalk::HeaderProblemText(m_images[index]->m_sourcePath, message), std::string());
    if (m_images.empty()) {
        // Nothing to transfer is not success: the DICOMDIR could not be read
        // or names no image, and removing the sources would lose the set.
        feedback.ShowError(Messages::kNothingToTransfer, std::string());
        return RunOutcome::NothingToTransfer;
    }
    // A run that would stop at a taken name or a lost source does not start:
    // stopped halfway, it would leave the set half renamed, its DICOMDIR no
    // longer matching the folder.
    const bool lostSource = std::any_of(m_images.begin(), m_images.end(),
                                        [](const auto& image) { return image->m_sourceMissing && !image->m_done; });
    if (!m_taken.empty() || lostSource) {
        feedback.ShowRunBlocked(MakePlan());
        return RunOutcome::NotStarted;
    }
    const auto done = static_cast<std::size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const auto& image) { return image->m_done; }));
    if (done > 0)
        feedback.ShowDone(done, m_images.size());

    FileTransfer transfer(m_settings, m_images, m_sourceEntries);
    // After a transfer that stopped, the untransferred files and the DICOMDIR
    // that still describes them must stay: nothing is removed.
    if (!transfer.TransferFiles(feedback))
        return RunOutcome::TransferStopped;
    return transfer.RemoveSources(feedback) ? RunOutcome::Completed : RunOutcome::SourcesNotRemoved;
}

RunPlan CRenameJob::Plan(const RunSettings& settings)
{
    Prepare(settings);
    return MakePlan();
}

void CRenameJob::ClearLists()
{
    m_images.clear();
    m_images.shrink_to_fit();
    m_seriesMax.clear();
    m_seriesMax.shrink_to_fit();
    m_naming.Clear();
    m_sourceEntries.clear();
    m_sourceEntries.shrink_to_fit();
    m_taken.clear();
    m_firstClash.reset();
}
