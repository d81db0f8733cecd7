// SPDX-License-Identifier: BSD-3-Clause
#include "RenameService.h"

#include "DicomDictionary.h"
#include "Messages.h"
#include "OutputNameForm.h"
#include "PathResolve.h"
#include "RenameJob.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/FileSystemInfo.h"

#include <algorithm>

#include <unordered_set>

RenameService::RenameService() : m_job(std::make_unique<CRenameJob>())
{
}

RenameService::~RenameService() = default;

void RenameService::ConfigureToolkitLogging(ToolkitMessages shown)
{
    ConfigureDicomLogging(shown);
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
    const platform::NameLimit limit = m_job->NameLimit();
    const std::size_t folderLength = settings.m_destFolder.size() + 1;
    for (const auto& image : m_job->Images()) {
        const bool duplicate = !taken.insert(platform::FileNameKey(image->m_destPath)).second;
        const bool exists = platform::GetFileKind(image->m_destPath) != platform::FileKind::Missing;
        const std::string name = image->m_destPath.substr(std::min(folderLength, image->m_destPath.size()));
        plan.push_back(PlannedTransfer{image->m_sourcePath, image->m_destPath, duplicate || exists,
                                       OutputNameLength(name, limit.unit) > limit.maxLength, std::string()});
    }
    for (const auto& [index, message] : m_job->HeaderProblems())
        plan[index].headerProblem = CRenameJob::HeaderProblemText(plan[index].sourcePath, message);
    m_job->ClearLists();
    return plan;
}

std::vector<RunWarning> RenameService::LastWarnings() const
{
    return m_job->Warnings();
}

DestinationCheck RenameService::CheckDestination(const RunSettings& settings, const std::vector<PlannedTransfer>& plan)
{
    DestinationCheck check;
    const std::string& folder = settings.m_destFolder;
    switch (platform::GetFileKind(folder, true)) {
    case platform::FileKind::Missing: check.missing = true; return check;
    case platform::FileKind::Directory: break;
    default: check.notAFolder = true; return check;
    }
    check.notWritable = !platform::IsWritableFolder(folder);

    // Renames need no space; copies (also a move to another file system)
    // take whole blocks each.
    if (CRenameJob::MovesFiles(settings) && platform::OnSameFileSystem(settings.m_sourceFolder, folder))
        return check;
    platform::FreeSpace space;
    if (!platform::QueryFreeSpace(folder, space))
        return check;
    for (const PlannedTransfer& transfer : plan) {
        std::uint64_t size = 0;
        if (platform::GetFileSize(transfer.sourcePath, size))
            check.neededBytes += (size + space.blockBytes - 1) / space.blockBytes * space.blockBytes;
    }
    check.availableBytes = space.availableBytes;
    check.lacksSpace = check.neededBytes > check.availableBytes;
    return check;
}
