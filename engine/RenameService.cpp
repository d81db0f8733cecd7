// SPDX-License-Identifier: BSD-3-Clause
#include "RenameService.h"

#include "DicomDictionary.h"
#include "Messages.h"
#include "PathResolve.h"
#include "RenameJob.h"

#include "platform/FileServices.h"

#include <unordered_set>

RenameService::RenameService() : m_job(std::make_unique<CRenameJob>())
{
}

RenameService::~RenameService() = default;

void RenameService::ConfigureToolkitLogging(bool verbose)
{
    ConfigureDicomLogging(verbose);
}

bool RenameService::ToolkitReady(std::string& problem)
{
    if (IsDicomDictionaryLoaded())
        return true;
    problem = Messages::kNoDictionary;
    return false;
}

std::string RenameService::FindDicomDir(const std::string& folder)
{
    return fileset::FindDicomDir(folder);
}

bool RenameService::MakeSettings(const RunRequest& request, RunSettings& settings, std::string& problem)
{
    const std::string dicomDir = FindDicomDir(request.sourceFolder);
    if (dicomDir.empty()) {
        problem = Messages::kNoDicomDir;
        return false;
    }
    settings = RunSettings{};
    settings.m_sourceFolder = request.sourceFolder;
    settings.m_destFolder = request.destFolder;
    settings.m_dicomDirPath = dicomDir;
    settings.m_useDate = request.useDate;
    settings.m_deleteSource = request.deleteSource;
    return true;
}

RunOutcome RenameService::Run(const RunSettings& settings, RunFeedback& feedback)
{
    m_job->Run(settings, feedback);
    switch (m_job->LastTransferOutcome()) {
    case TransferOutcome::Empty: return RunOutcome::NothingToTransfer;
    case TransferOutcome::Stopped: return RunOutcome::TransferStopped;
    case TransferOutcome::Completed: break;
    }
    return m_job->LastRemovalFailed() ? RunOutcome::SourcesNotRemoved : RunOutcome::Completed;
}

std::vector<PlannedTransfer> RenameService::Plan(const RunSettings& settings)
{
    m_job->Plan(settings);
    std::vector<PlannedTransfer> plan;
    plan.reserve(m_job->Images().size());
    std::unordered_set<std::string> taken;
    for (const auto& image : m_job->Images()) {
        const bool duplicate = !taken.insert(image->m_destPath).second;
        const bool exists = platform::GetFileKind(image->m_destPath) != platform::FileKind::Missing;
        plan.push_back(PlannedTransfer{image->m_sourcePath, image->m_destPath, duplicate || exists});
    }
    m_job->ClearLists();
    return plan;
}

std::vector<RunWarning> RenameService::LastWarnings() const
{
    return m_job->Warnings();
}
