// SPDX-License-Identifier: BSD-3-Clause
#include "RenameJob.h"
#include "header/CharacterSet.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "naming/NamePattern.h"
#include "naming/NamingChoice.h"
#include "naming/OutputNameForm.h"
#include "record/ManifestWriter.h"
#include "source/ArchiveSource.h"
#include "source/DicomDirTree.h"
#include "source/DicomDirWalk.h"
#include "source/FolderScan.h"
#include "transfer/Duplicates.h"
#include "transfer/EarlierRun.h"
#include "transfer/FileTransfer.h"

#include "engine/Messages.h"
#include "engine/RenameService.h"

#include "platform/FileNames.h"
#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_map>

// CRenameJob keeps the name and place its description gives it; what it is
// made of is the engine's.
using namespace engine;

namespace {

// `paths`, relative paths whose parts are joined by "/", with the system's
// separators.
std::vector<std::string> NativePaths(std::vector<std::string> paths)
{
    if (platform::kPathSeparator != '/')
        for (std::string& path : paths)
            std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
    return paths;
}

// `path` made absolute, for a record read elsewhere later.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
    return error ? path : absolute.u8string();
}

// The header of the manifest of a run of `settings`.
ManifestHeader ManifestHeaderOf(const RunSettings& settings)
{
    ManifestHeader header;
    header.version = settings.m_programVersion;
    const std::time_t now = std::time(nullptr);
    char time[32] = "";
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", utc);
    header.time = time;
    header.sources.push_back(AbsolutePath(settings.m_sourceFolder));
    for (const std::string& source : settings.m_moreSources)
        header.sources.push_back(AbsolutePath(source));
    header.destination = AbsolutePath(settings.m_destFolder);
    header.options = settings.m_manifestOptions;
    header.naming =
        settings.m_namePattern.empty() ? RenameService::DefaultNamePattern(settings.m_useDate) : settings.m_namePattern;
    header.action = MovesFiles(settings) ? "move" : "copy";
    return header;
}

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
        const HeaderFields kWithDate = HeaderFields::Complete(true);
        bool readWhole = false;
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        if (const std::unique_ptr<DcmDataset> dataset = headers.Read(path, kWithDate, readWhole))
            ReadImageAttributes(*dataset, kWithDate, values, characterSets);
    });
    return values.m_seriesDate;
}

} // namespace

namespace engine {

std::unique_ptr<ImageSource> ImageSourceFor(const RunSettings& settings)
{
    if (IsArchiveSource(settings.m_sourceFolder))
        return std::make_unique<ArchiveSource>();
    if (settings.m_sourceMode == SourceMode::Scan)
        return std::make_unique<ScanSource>();
    return std::make_unique<DicomDirSource>();
}

RunSettings SettingsOfSource(const RunSettings& settings, std::size_t source)
{
    RunSettings one = settings;
    one.m_moreSources.clear();
    if (source > 0) {
        one.m_sourceFolder = settings.m_moreSources[source - 1];
        one.m_dicomDirPath = RenameService::FindDicomDir(one.m_sourceFolder);
    }
    if (one.m_sourceMode == SourceMode::Scan)
        one.m_dicomDirPath.clear();
    return one;
}

} // namespace engine

CRenameJob::CRenameJob() = default;

CRenameJob::~CRenameJob()
{
    ClearLists();
}

WalkResult CRenameJob::WalkSource(const RunSettings& source, const DestinationNames& destination) const
{
    // An archive decides for itself: it is read in one pass either way.
    if (source.m_sourceMode != SourceMode::Auto || IsArchiveSource(source.m_sourceFolder))
        return ImageSourceFor(source)->Walk(source);
    // The DICOMDIR is trusted while it names images and every one is found,
    // in its place or where a stopped run put it.
    std::string why;
    if (source.m_dicomDirPath.empty()) {
        why = "it has no readable DICOMDIR";
    } else {
        WalkResult walked = ImageSourceFor(source)->Walk(source);
        FindMovedImages(walked.images, destination, HeaderFieldsFor(source));
        const bool lost = std::any_of(walked.images.begin(), walked.images.end(),
                                      [](const CImageRecord& image) { return image.m_sourceMissing && !image.m_done; });
        if (!walked.images.empty() && !lost)
            return walked;
        why = walked.images.empty() ? "its DICOMDIR lists no image" : "its DICOMDIR lists files that are gone";
    }
    RunSettings scan = source;
    scan.m_dicomDirPath.clear();
    WalkResult scanned = ScanSource().Walk(scan);
    scanned.warnings.insert(
        scanned.warnings.begin(),
        RunWarning{"The images of " + source.m_sourceFolder + " are found by a scan: " + why + ".", std::string()});
    return scanned;
}

void CRenameJob::AddSource(const RunSettings& source, WalkResult walked)
{
    const std::size_t first = m_images.size();
    const auto sourceIndex = static_cast<std::uint32_t>(m_cleanups.size());
    m_images.reserve(first + walked.images.size());
    for (CImageRecord& image : walked.images) {
        image.m_source = sourceIndex;
        m_images.push_back(std::move(image));
    }
    for (auto& [index, message] : walked.headerProblems)
        m_headerProblems.emplace_back(first + index, std::move(message));
    m_warnings.insert(m_warnings.end(), std::make_move_iterator(walked.warnings.begin()),
                      std::make_move_iterator(walked.warnings.end()));
    (walked.scanned ? m_count.foundByScan : m_count.listed) += walked.images.size();
    m_count.unreadable += walked.unreadable;
    if (walked.notListed)
        m_count.notListed = m_count.notListed.value_or(0) + *walked.notListed;
    if (walked.refused && !m_refusal)
        m_refusal = std::move(walked.refused);
    m_digests.merge(walked.digests);
    m_cleanups.push_back(SourceCleanup{source.m_sourceFolder, walked.scanned ? std::string() : source.m_dicomDirPath,
                                       std::move(walked.sourceEntries), walked.scanned, walked.archive});
}

void CRenameJob::Prepare(const RunSettings& settings)
{
    m_settings = settings;
    // A suffix tells apart only images that differ: duplicates are skipped.
    if (m_settings.m_onCollision == CollisionPolicy::Suffix)
        m_settings.m_skipIdentical = true;
    ClearLists();
    const RunNaming naming = NamingOf(m_settings);
    m_byPattern = !m_settings.m_namePattern.empty();
    // One listing of each destination folder serves every question about it.
    const DestinationNames destination(m_settings.m_destFolder, naming.folders);

    // The images of every source folder, one after the other, in one list.
    for (std::size_t source = 0; source <= m_settings.m_moreSources.size(); ++source) {
        const RunSettings one = SettingsOfSource(m_settings, source);
        AddSource(one, WalkSource(one, destination));
    }
    m_count.unreadable += m_headerProblems.size();

    // An image a stopped run moved keeps the name it has; its numbers still
    // count for the others' zero-fill.
    FindMovedImages(m_images, destination, naming.fields);
    if (m_settings.m_patientToken != PatientToken::None) {
        std::string error;
        if (m_tokens.Load(m_settings, error))
            m_tokens.Assign(m_images, naming.patientValues);
        else if (!m_refusal)
            m_refusal = error;
    }
    m_nameLimit = platform::GetNameLimit(m_settings.m_destFolder);
    const NamingRule& rule = *naming.rule;
    std::vector<std::string> names = NativePaths(rule.Name(m_images, m_nameLimit));
    if (naming.folders)
        for (std::string& name : names)
            name = destination.Spelling(name);
    // A scan finds the images that a stopped run renamed in place again,
    // standing under their own names: those are done.
    std::vector<char> scannedInPlace;
    for (const SourceCleanup& cleanup : m_cleanups)
        scannedInPlace.push_back(cleanup.scanned && platform::IsSameFolder(cleanup.folder, m_settings.m_destFolder));
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        CImageRecord& image = m_images[index];
        if (!image.m_done) {
            image.m_done = scannedInPlace[image.m_source] &&
                           image.m_sourcePath == platform::JoinPath(m_cleanups[image.m_source].folder, names[index]);
            image.m_destPath = platform::JoinPath(m_settings.m_destFolder, names[index]);
        }
        std::string().swap(names[index]); // a million names need not be held twice
    }
    DigestTakenArchiveImages(destination);
    FindCopiedImages(m_images, destination, m_digests);
    DuplicateFindings duplicates;
    if (m_settings.m_skipIdentical)
        duplicates = FindDuplicates(m_images, destination, m_digests);
    m_conflicts = std::move(duplicates.conflicts);
    if (m_settings.m_onCollision == CollisionPolicy::Suffix) {
        SuffixTakenNames(destination, rule);
        // A duplicate of an image of the run goes where that image goes.
        for (const auto& [duplicate, twin] : duplicates.earlierTwins)
            m_images[duplicate].m_destPath = m_images[twin].m_destPath;
    }
    FindClashes(destination);
}

void CRenameJob::SuffixTakenNames(const DestinationNames& destination, const NamingRule& rule)
{
    // The images that would share a name, with each other or with a file
    // already there; duplicates and what an earlier run did are settled.
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = m_images[index];
        if (!image.m_done && !image.m_duplicate && !image.m_sourceMissing)
            byName[destination.Key(NameInFolder(destination.Folder(), image.m_destPath))].push_back(index);
    }
    // Every image of a group takes its suffix, whichever came first, so
    // that the order of the sources changes no name. One without an
    // identity has none to take, and its clash stops the run.
    for (const auto& [key, group] : byName) {
        const std::string name = NameInFolder(destination.Folder(), m_images[group.front()].m_destPath);
        if (group.size() == 1 && !destination.Has(name))
            continue;
        for (const std::size_t index : group)
            if (!m_images[index].m_instanceUid.empty())
                m_suffixes.emplace(index, CollisionSuffix(m_images[index].m_instanceUid));
    }
    if (m_suffixes.empty())
        return;
    const std::vector<std::string> names = NativePaths(rule.Name(m_images, m_nameLimit, m_suffixes));
    for (const auto& [index, suffix] : m_suffixes)
        m_images[index].m_destPath = platform::JoinPath(m_settings.m_destFolder, destination.Spelling(names[index]));
}

void CRenameJob::DigestTakenArchiveImages(const DestinationNames& destination)
{
    for (std::size_t source = 0; source < m_cleanups.size(); ++source) {
        if (!m_cleanups[source].archive)
            continue;
        std::vector<const CImageRecord*> taken;
        for (const CImageRecord& image : m_images)
            if (image.m_source == source && !image.m_done && !image.m_sourceMissing &&
                m_digests.count(image.m_sourcePath) == 0 &&
                destination.Has(NameInFolder(destination.Folder(), image.m_destPath)))
                taken.push_back(&image);
        if (taken.empty())
            continue;
        // An archive that fails now leaves those images undigested: their
        // names stay taken, and the run does not start.
        std::string error;
        m_digests.merge(DigestArchiveImages(m_cleanups[source].folder, taken, error));
    }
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
            if (!image.m_done && !image.m_sourceMissing && !image.m_duplicate &&
                entry.find_first_of("/\\") == std::string::npos)
                movesAwayFrom.emplace(destination.Key(entry), index);
        }

    std::unordered_map<std::string, std::size_t> firstWithName;
    firstWithName.reserve(m_images.size());
    for (std::size_t index = 0; index < m_images.size(); ++index) {
        const CImageRecord& image = m_images[index];
        // A lost source has no name to take: its header was never read.
        if (image.m_done || image.m_sourceMissing || image.m_duplicate)
            continue;
        const std::string name = NameInFolder(m_settings.m_destFolder, image.m_destPath);
        const std::string key = destination.Key(name);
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
        clash.byPattern = m_byPattern;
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

RunCount CRenameJob::CountImages() const
{
    RunCount count = m_count;
    for (const CImageRecord& image : m_images) {
        if (image.m_done)
            ++count.alreadyThere;
        else if (image.m_duplicate)
            ++count.duplicates;
        else if (image.m_sourceMissing)
            ++count.missing;
        else
            ++count.transferred;
    }
    return count;
}

RunPlan CRenameJob::MakePlan() const
{
    RunPlan plan;
    plan.warnings = m_warnings;
    plan.firstClash = m_firstClash;
    plan.conflicts = m_conflicts;
    plan.count = CountImages();
    plan.refused = m_refusal;
    plan.namesMustFit = m_byPattern;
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
        transfer.duplicate = image.m_duplicate;
        transfer.suffixed = m_suffixes.count(index) != 0;
        if (!image.m_done && !image.m_duplicate) {
            const std::string name = NameInFolder(m_settings.m_destFolder, image.m_destPath);
            transfer.nameTooLong = !PatternNamingRule::FitsLimit(name, limit);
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
    if (m_refusal) {
        // Nothing of it can be trusted: not even the images it did show.
        feedback.ShowSourceRefused(*m_refusal);
        return RunOutcome::SourceRefused;
    }
    RunCount count = CountImages();
    if (m_images.empty()) {
        // Nothing to transfer is not success: the DICOMDIR could not be read
        // or names no image, and removing the sources would lose the set.
        feedback.ShowError(messages::kNothingToTransfer, std::string());
        feedback.ShowCount(count);
        return RunOutcome::NothingToTransfer;
    }
    // A run that would stop at a taken name or a lost source does not start:
    // stopped halfway, it would leave the set half renamed, its DICOMDIR no
    // longer matching the folder.
    const bool lostSource = std::any_of(m_images.begin(), m_images.end(), [](const CImageRecord& image) {
        return image.m_sourceMissing && !image.m_done;
    });
    // Names from a pattern are fitted before the run: one that cannot fit
    // keeps it from starting too.
    const bool tooLong =
        m_byPattern && std::any_of(m_images.begin(), m_images.end(), [&](const CImageRecord& image) {
            return !image.m_done && !image.m_duplicate &&
                   !PatternNamingRule::FitsLimit(NameInFolder(m_settings.m_destFolder, image.m_destPath), m_nameLimit);
        });
    if (!m_taken.empty() || lostSource || !m_conflicts.empty() || tooLong) {
        feedback.ShowRunBlocked(MakePlan());
        count.transferred = 0;
        feedback.ShowCount(count);
        return RunOutcome::NotStarted;
    }
    // A name carries its token only once the mapping holds it.
    if (std::string error; !m_tokens.SaveNew(error)) {
        feedback.ShowError(error + "\nNothing was copied or moved.", std::string());
        count.transferred = 0;
        feedback.ShowCount(count);
        return RunOutcome::NotStarted;
    }
    const auto done = static_cast<std::size_t>(
        std::count_if(m_images.begin(), m_images.end(), [](const CImageRecord& image) { return image.m_done; }));
    if (done > 0)
        feedback.ShowDone(done, m_images.size());

    ManifestWriter manifest;
    if (!m_settings.m_manifestFile.empty()) {
        std::string error;
        if (!manifest.Open(m_settings.m_manifestFile, ManifestHeaderOf(m_settings), error)) {
            feedback.ShowError("The " + error + ".\nNothing was copied or moved.", std::string());
            count.transferred = 0;
            feedback.ShowCount(count);
            return RunOutcome::NotStarted;
        }
    }
    const TransferResult transferred =
        Transfer(m_settings, m_images, m_cleanups, feedback, manifest.IsOpen() ? &manifest : nullptr);
    // An image the run did not reach has no name on disk.
    for (std::size_t index = 0; index < m_images.size(); ++index)
        if (transferred.fates[index] == ImageFate::NotReached)
            m_images[index].m_destPath.clear();
    count.transferred = static_cast<std::size_t>(
        std::count(transferred.fates.begin(), transferred.fates.end(), ImageFate::Transferred));
    feedback.ShowCount(count);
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
    m_cleanups.clear();
    m_cleanups.shrink_to_fit();
    m_conflicts.clear();
    m_count = RunCount();
    m_refusal.reset();
    m_digests.clear();
    m_suffixes.clear();
    m_warnings.clear();
    m_headerProblems.clear();
    m_headerProblems.shrink_to_fit();
    m_taken.clear();
    m_firstClash.reset();
}
