// SPDX-License-Identifier: BSD-3-Clause
#include "engine/RenameService.h"

#include "RenameJob.h"
#include "header/DicomDictionary.h"
#include "naming/NamePattern.h"
#include "record/Undo.h"
#include "record/Verify.h"
#include "source/ArchiveSource.h"
#include "source/PathResolve.h"
#include "transfer/FileTransfer.h"

#include "engine/Messages.h"

#include "platform/FileServices.h"
#include "platform/FileSystemInfo.h"
#include "platform/PathJoin.h"

namespace engine {

void RenameService::ConfigureToolkitLogging(ToolkitMessages shown)
{
    ConfigureDicomLogging(shown);
}

bool RenameService::ToolkitReady(std::string& problem)
{
    if (IsDicomDictionaryLoaded())
        return true;
    problem = messages::kNoDictionary;
    return false;
}

std::string RenameService::FindDicomDir(const std::string& folder)
{
    return fileset::FindDicomDir(folder);
}

// Looks for an entry that is there but cannot be used, so that the front end can tell it apart
// from a folder with no DICOMDIR at all. The first such path is returned with `reason` set. An
// empty result leaves `reason` as it was and means that each entry was absent, a directory, or
// opens for reading.
std::string RenameService::FindUnreadableDicomDir(const std::string& folder, std::string& reason)
{
    if (folder.empty())
        return std::string();
    // The entries FindDicomDir looks at, in its order.
    std::vector<std::string> entries = {platform::JoinPath(folder, "DICOMDIR")};
    // A file named exactly DICOMDIR can be listed twice, once from the line above and once from
    // here. That does no harm, since the second look gives the same answer as the first.
    for (const std::string& name : platform::ListFolder(folder))
        if (fileset::MatchKey(name) == "DICOMDIR")
            entries.push_back(platform::JoinPath(folder, name));
    for (const std::string& path : entries) {
        if (platform::GetFileKind(path) == platform::FileKind::Missing)
            continue; // no such entry
        // The first query does not follow links and this one does. An entry that stands for the
        // first and is Missing for the second is therefore a broken link.
        switch (platform::GetFileKind(path, true)) {
        case platform::FileKind::Directory: continue;
        case platform::FileKind::Regular:
            if (platform::OpensForReading(path))
                continue;
            // Taken straight after the failed open, before another system call can replace the
            // error.
            reason = platform::LastErrorText();
            return path;
        case platform::FileKind::Missing: // a link that leads nowhere
            reason = platform::LastErrorText();
            return path;
        default: reason = "it is not a regular file"; return path;
        }
    }
    return std::string();
}

bool RenameService::IsArchive(const std::string& path)
{
    // The second test runs only for a path that passes the first. MakeSettings asks
    // IsArchiveSource alone.
    return IsArchiveSource(path) && LooksLikeArchive(path);
}

namespace {

// Whether the file `path`, made or not, would lie in `folder` or below it,
// as the file system resolves the folders above it (links followed).
bool LiesInside(const std::string& path, const std::string& folder)
{
    // The nearest folder above `path` that stands, then each one above it.
    std::string above = path;
    // The last part is cut off before the first test, so `path` itself need not exist. With
    // /data/out/map.csv and no /data/out, `above` becomes /data/out, then /data, and stops there.
    // A bare map.csv gives ".", and /map.csv keeps its one separator and gives "/".
    do {
        const std::size_t separator = above.find_last_of(platform::kPathSeparators);
        above = separator == std::string::npos ? std::string(".") : above.substr(0, separator == 0 ? 1 : separator);
    } while (above != "." && platform::GetFileKind(above, true) != platform::FileKind::Directory);
    // Climbed by "..", not by cutting the text, so that a link leads where
    // it leads; the root is its own parent.
    for (int depth = 0; depth < 256; ++depth) {
        if (platform::IsSameFolder(above, folder))
            return true;
        const std::string parent = platform::JoinPath(above, "..");
        // A folder that is its own parent is the root, so `folder` was not met on the way up. The
        // depth limit ends the climb should neither test ever answer.
        if (platform::IsSameFolder(above, parent))
            return false;
        above = parent;
    }
    return false;
}

} // namespace

// Checks the naming options against each other. The first conflict found ends the check with its
// message in `problem`. An empty name pattern skips the pattern tests but not the one on the
// mapping file.
bool RenameService::CheckNaming(const RunSettings& settings, std::string& problem)
{
    const bool token = settings.m_patientToken != PatientToken::None;
    if (!settings.m_namePattern.empty()) {
        // Parse is handed `problem` for its own message, so the failure branch adds none.
        const std::optional<NamePattern> pattern = NamePattern::Parse(settings.m_namePattern, problem);
        if (!pattern)
            return false;
        if (pattern->UsesPatientToken() && !token) {
            problem = "the name pattern holds {PatientToken}, which only a patient token gives";
            return false;
        }
        // The default pattern names the patient's name, which a token replaces.
        if (token && pattern->NamesPatientAttribute() && !pattern->DefaultForm()) {
            problem = "the name pattern names an attribute of the patient (group 0010), which a patient token keeps "
                      "out of the names; use {PatientToken}";
            return false;
        }
    }
    // The mapping file matters only for sequence tokens. It may not exist yet, which LiesInside
    // allows for.
    if (settings.m_patientToken == PatientToken::Sequence &&
        LiesInside(settings.m_patientMapFile, settings.m_destFolder)) {
        problem = "the patient mapping file " + settings.m_patientMapFile +
                  " lies inside the destination folder, whose names must not lead back to the patients";
        return false;
    }
    return true;
}

// Checks that the manifest can be written as a new file and lies apart from the folders it
// describes.
bool RenameService::CheckManifest(const RunSettings& settings, std::string& problem)
{
    const std::string& path = settings.m_manifestFile;
    // Both names must be free: for run.csv also run.csv.sha256. Links are not followed here, so
    // even a link that leads nowhere counts as taken.
    for (const std::string& taken : {path, path + ".sha256"})
        if (platform::GetFileKind(taken) != platform::FileKind::Missing) {
            problem = "the manifest " + taken + " exists already; a manifest is never overwritten";
            return false;
        }
    std::vector<std::string> folders{settings.m_destFolder, settings.m_sourceFolder};
    folders.insert(folders.end(), settings.m_moreSources.begin(), settings.m_moreSources.end());
    // A source that is not a directory, such as an archive file, has no inside to test and is
    // passed over. The destination comes first in the list, so it is the one named when several
    // folders hold the manifest.
    for (const std::string& folder : folders)
        if (platform::GetFileKind(folder, true) == platform::FileKind::Directory && LiesInside(path, folder)) {
            problem = "the manifest " + path;
            problem += " lies inside " + folder + "; write it outside the sources and the destination";
            return false;
        }
    return true;
}

std::string RenameService::DefaultNamePattern(bool withDate)
{
    return withDate ? kDefaultNamePatternWithDate : kDefaultNamePattern;
}

// Settles `m_dicomDirPath` from the source folder and the source mode, and leaves the other
// settings alone. An empty path afterwards means that no DICOMDIR is to be read.
bool RenameService::MakeSettings(RunSettings& settings, std::string& problem)
{
    // An archive holds its DICOMDIR inside, and is read whole by the walk.
    if (IsArchiveSource(settings.m_sourceFolder)) {
        // Cleared, not left, so that settings used before do not carry a path from another source.
        settings.m_dicomDirPath.clear();
        return true;
    }
    settings.m_dicomDirPath = FindDicomDir(settings.m_sourceFolder);
    // A scan needs no DICOMDIR, and one that is there is not read.
    if (settings.m_sourceMode == SourceMode::Scan)
        settings.m_dicomDirPath.clear();
    // Only the DicomDir mode insists on the file. Another mode goes on with an empty path.
    if (settings.m_dicomDirPath.empty() && settings.m_sourceMode == SourceMode::DicomDir) {
        problem = messages::kNoDicomDir;
        return false;
    }
    return true;
}

RunOutcome RenameService::Run(const RunSettings& settings, RunFeedback& feedback)
{
    // The job lives for this one call, as in Plan, so no job object carries over from a plan to a
    // run.
    return CRenameJob().Run(settings, feedback);
}

UndoOutcome RenameService::Undo(const std::string& manifestPath, bool force, bool dryRun, UndoReport& report)
{
    return UndoRun(manifestPath, force, dryRun, report);
}

RunPlan RenameService::Plan(const RunSettings& settings)
{
    return CRenameJob().Plan(settings);
}

// Reports what stands in the way without writing to the folder. A missing folder or a non-folder
// ends the check at once, with the other fields at their defaults. A folder that is not writable
// does not, so lack of space can be reported along with it.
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
    if (MovesFiles(settings) && platform::OnSameFileSystem(settings.m_sourceFolder, folder))
        return check;
    // When the free space cannot be found out, `lacksSpace` stays false: only a known shortage is
    // reported.
    platform::FreeSpace space;
    if (!platform::QueryFreeSpace(folder, space))
        return check;
    for (const PlannedTransfer& transfer : plan) {
        // Images already transferred, and duplicates, add nothing to the space needed.
        if (transfer.done || transfer.duplicate)
            continue;
        std::uint64_t size = 0;
        // Rounds up to whole blocks: with blocks of 4096 bytes, a file of 5000 counts as 8192, one
        // of 4096 as 4096 and an empty one as 0. A file whose size cannot be read is left out of
        // the sum.
        if (platform::GetFileSize(transfer.sourcePath, size))
            check.neededBytes += (size + space.blockBytes - 1) / space.blockBytes * space.blockBytes;
    }
    check.availableBytes = space.availableBytes;
    // An exact fit passes.
    check.lacksSpace = check.neededBytes > check.availableBytes;
    return check;
}

VerifyReport RenameService::Verify(const std::string& manifestPath)
{
    return VerifyManifestFile(manifestPath);
}

} // namespace engine
