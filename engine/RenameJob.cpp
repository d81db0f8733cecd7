// SPDX-License-Identifier: BSD-3-Clause
#include "RenameJob.h"
#include "header/CharacterSet.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "naming/OutputNameForm.h"
#include "source/DicomDirTree.h"
#include "source/DicomDirWalk.h"
#include "transfer/EarlierRun.h"
#include "transfer/FileTransfer.h"

#include "engine/Messages.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

// CRenameJob keeps the name and place its description gives it; what it is
// made of is the engine's.
using namespace engine;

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

namespace engine {

std::unique_ptr<ImageSource> ImageSourceFor(const RunSettings&)
{
    return std::make_unique<DicomDirSource>();
}

std::unique_ptr<NamingRule> NamingRuleFor(const RunSettings& settings)
{
    return std::make_unique<SeriesNamingRule>(settings.m_useDate);
}

} // namespace engine

CRenameJob::CRenameJob() = default;

CRenameJob::~CRenameJob()
{
    ClearLists();
}

void CRenameJob::Prepare(const RunSettings& settings)
{
    m_settings = settings;
    ClearLists();
    WalkResult walked = ImageSourceFor(m_settings)->Walk(m_settings);
    m_images = std::move(walked.images);
    m_sourceEntries = std::move(walked.sourceEntries);
    m_warnings = std::move(walked.warnings);
    m_headerProblems = std::move(walked.headerProblems);

    // One listing of the destination serves every question about it.
    const DestinationNames destination(m_settings.m_destFolder);
    // An image a stopped run moved keeps the name it has; its numbers still
    // count for the others' zero-fill.
    FindMovedImages(m_images, destination, m_settings.m_useDate);
    m_nameLimit = platform::GetNameLimit(m_settings.m_destFolder);
    std::vector<std::string> names = NamingRuleFor(m_settings)->Name(m_images, m_nameLimit);
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        if (!m_images[index].m_done)
            m_images[index].m_destPath = platform::JoinPath(m_settings.m_destFolder, names[index]);
        std::string().swap(names[index]); // a million names need not be held twice
    }
    FindCopiedImages(m_images, destination);
    FindClashes(destination);
}

void CRenameJob::FindClashes(const DestinationNames& destination)
{
    // Renamed in place, an image directly in the folder frees its name as it
    // moves: a later image may take that name, an earlier one may not.
    std::unordered_map<std::string, std::size_t> movesAwayFrom;
    if (MovesFiles(m_settings) && platform::IsSameFolder(m_settings.m_sourceFolder, m_settings.m_destFolder))
        for (std::size_t index = 0; index < m_images.size(); ++index) {
            const CImageRecord& image = m_images[index];
            const std::string entry = NameInFolder(m_settings.m_sourceFolder, image.m_sourcePath);
            if (!image.m_done && !image.m_sourceMissing && entry.find_first_of("/\\") == std::string::npos)
                movesAwayFrom.emplace(platform::FileNameKey(entry), index);
        }

    std::unordered_map<std::string, std::size_t> firstWithName;
    firstWithName.reserve(m_images.size());
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = m_images[index];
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
            const CImageRecord& earlier = m_images[first->second];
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
    plan.warnings = m_warnings;
    plan.firstClash = m_firstClash;
    plan.transfers.reserve(m_images.size());
    const platform::NameLimit& limit = m_nameLimit;
    auto taken = m_taken.begin();
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = m_images[index];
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
    for (const auto& [index, message] : m_headerProblems)
        plan.transfers[index].headerProblem = ImageSource::HeaderProblemText(plan.transfers[index].sourcePath, message);
    return plan;
}

RunOutcome CRenameJob::Run(const RunSettings& settings, RunFeedback& feedback)
{
    Prepare(settings);
    for (const RunWarning& warning : m_warnings)
        feedback.ShowWarning(warning.text, warning.details);
    for (const auto& [index, message] : m_headerProblems)
        feedback.ShowWarning(ImageSource::HeaderProblemText(m_images[index].m_sourcePath, message), std::string());
    if (m_images.empty()) {
        // Nothing to transfer is not success: the DICOMDIR could not be read
        // or names no image, and removing the sources would lose the set.
        feedback.ShowError(messages::kNothingToTransfer, std::string());
        return RunOutcome::NothingToTransfer;
    }
    // A run that would stop at a taken name or a lost source does not start:
    // stopped halfway, it would leave the set half renamed, its DICOMDIR no
    // longer matching the folder.
    const bool lostSource = std::any_of(m_images.begin(), m_images.end(), [](const CImageRecord& image) {
        return image.m_sourceMissing && !image.m_done;
    });
    if (!m_taken.empty() || lostSource) {
        feedback.ShowRunBlocked(MakePlan());
        return RunOutcome::NotStarted;
    }
    const auto done = static_cast<std::size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const CImageRecord& image) { return image.m_done; }));
    if (done > 0)
        feedback.ShowDone(done, m_images.size());

    const TransferResult transferred = Transfer(m_settings, m_images, m_sourceEntries, feedback);
    // An image the run did not reach has no name on disk.
    for (std::size_t index = 0; index < m_images.size(); ++index)
        if (transferred.fates[index] == ImageFate::NotReached)
            m_images[index].m_destPath.clear();
    return transferred.outcome;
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
    m_sourceEntries.clear();
    m_sourceEntries.shrink_to_fit();
    m_warnings.clear();
    m_headerProblems.clear();
    m_headerProblems.shrink_to_fit();
    m_taken.clear();
    m_firstClash.reset();
}
