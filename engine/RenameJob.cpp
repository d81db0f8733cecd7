// SPDX-License-Identifier: BSD-3-Clause
#include "RenameJob.h"
#include "Messages.h"

#include <dcmtk/dcmdata/dcdirrec.h>

CRenameJob::~CRenameJob()
{
    ClearLists();
}

void CRenameJob::StartRun(const RunSettings& settings)
{
    m_settings = settings;
    ClearLists();
    m_maxSeries = 0;
    m_resolver.Clear();
    m_warnings.clear();
    m_transferOutcome = TransferOutcome::Completed;
    m_removalFailed = false;
}

void CRenameJob::Run(const RunSettings& settings, RunFeedback& feedback)
{
    StartRun(settings);
    WalkDicomDir();
    for (const RunWarning& warning : m_warnings)
        feedback.ShowWarning(warning.text, warning.details);
    for (const auto& [index, message] : m_headerProblems)
        feedback.ShowWarning(HeaderProblemText(m_images[index]->m_sourcePath, message), std::string());
    CollectSeriesMax();
    if (m_images.empty()) {
        // Nothing to transfer is not success: the DICOMDIR could not be read
        // or names no image, and removing the sources would lose the set.
        m_transferOutcome = TransferOutcome::Empty;
        feedback.ShowError(Messages::kNothingToTransfer, std::string());
    } else {
        m_transferOutcome = TransferFiles(feedback);
    }
    RemoveSources(feedback);
}

void CRenameJob::Plan(const RunSettings& settings)
{
    StartRun(settings);
    WalkDicomDir();
    CollectSeriesMax();
    m_nameLimit = platform::GetNameLimit(m_settings.m_destFolder);
    for (auto& image : m_images)
        BuildDestination(*image);
}

void CRenameJob::ClearLists()
{
    m_images.clear();
    m_images.shrink_to_fit();
    m_seriesMax.clear();
    m_seriesMax.shrink_to_fit();
    m_seriesIndex.clear();
    m_sourceEntries.clear();
    m_sourceEntries.shrink_to_fit();
    m_sourceEntrySet.clear();
    m_headerProblems.clear();
    m_headerProblems.shrink_to_fit();
}

std::string CRenameJob::HeaderProblemText(const std::string& sourcePath, const std::string& toolkitMessage)
{
    return "Could not read the header of " + sourcePath + " (" + toolkitMessage +
           "); the image is named from what could be read.";
}
