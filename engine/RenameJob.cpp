// SPDX-License-Identifier: BSD-3-Clause
#include "RenameJob.h"
#include "FileTransfer.h"
#include "OutputNameForm.h"

#include "engine/Messages.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <unordered_set>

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

RunOutcome CRenameJob::Run(const RunSettings& settings, RunFeedback& feedback)
{
    StartRun(settings);
    m_walk.WalkDicomDir();
    for (const RunWarning& warning : m_walk.Warnings())
        feedback.ShowWarning(warning.text, warning.details);
    for (const auto& [index, message] : m_walk.HeaderProblems())
        feedback.ShowWarning(DicomDirWalk::HeaderProblemText(m_images[index]->m_sourcePath, message), std::string());
    m_naming.CollectSeriesMax(m_images);
    if (m_images.empty()) {
        // Nothing to transfer is not success: the DICOMDIR could not be read
        // or names no image, and removing the sources would lose the set.
        feedback.ShowError(Messages::kNothingToTransfer, std::string());
        return RunOutcome::NothingToTransfer;
    }
    FileTransfer transfer(m_settings, m_images, m_sourceEntries, m_naming);
    // After a transfer that stopped, the untransferred files and the DICOMDIR
    // that still describes them must stay: nothing is removed.
    if (!transfer.TransferFiles(feedback))
        return RunOutcome::TransferStopped;
    return transfer.RemoveSources(feedback) ? RunOutcome::Completed : RunOutcome::SourcesNotRemoved;
}

RunPlan CRenameJob::Plan(const RunSettings& settings)
{
    StartRun(settings);
    m_walk.WalkDicomDir();
    m_naming.CollectSeriesMax(m_images);
    m_naming.MeasureDestination();

    RunPlan plan;
    plan.warnings = m_walk.Warnings();
    plan.transfers.reserve(m_images.size());
    std::unordered_set<std::string> taken;
    const platform::NameLimit& limit = m_naming.NameLimit();
    const std::size_t folderLength = m_settings.m_destFolder.size() + 1;
    for (const auto& image : m_images) {
        m_naming.BuildDestination(*image);
        const bool duplicate = !taken.insert(platform::FileNameKey(image->m_destPath)).second;
        const bool exists = platform::GetFileKind(image->m_destPath) != platform::FileKind::Missing;
        const std::string name = image->m_destPath.substr(std::min(folderLength, image->m_destPath.size()));
        plan.transfers.push_back(PlannedTransfer{image->m_sourcePath, image->m_destPath, duplicate || exists,
                                                 OutputNameLength(name, limit.unit) > limit.maxLength, std::string()});
    }
    for (const auto& [index, message] : m_walk.HeaderProblems())
        plan.transfers[index].headerProblem =
            DicomDirWalk::HeaderProblemText(plan.transfers[index].sourcePath, message);
    return plan;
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
}
