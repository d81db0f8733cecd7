// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli: the run engine without a window, for scripts and servers.
#include "CliProgram.h"
#include "ByteSize.h"
#include "CliOptions.h"
#include "ExitStatus.h"
#include "PlanReport.h"
#include "TerminalFeedback.h"
#include "UndoCommand.h"
#include "UserStop.h"
#include "VerifyCommand.h"

#include "engine/RenameService.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"
#include "platform/ConsoleText.h"
#include "platform/FileServices.h"
#include "res/VersionInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Quoted(const std::string& folder)
{
    return "'" + folder + "'";
}

// The engine's "No images found" names no file; a script's log needs to
// say which file set it was about.
std::string NothingToTransferText(const char* program, const RunSettings& settings)
{
    if (settings.m_dicomDirPath.empty() || !settings.m_moreSources.empty())
        return std::string(program) + ": no images found: the source folders hold no DICOM files." +
               "\nNothing was copied, moved or removed.";
    return std::string(program) + ": no images found: the DICOMDIR file " + Quoted(settings.m_dicomDirPath) +
           " lists no image files, or it cannot be read.\nNothing was copied, moved or removed.";
}

// The line that counts the images of a run, or of a dry run (`planned`).
std::string CountText(const char* program, const engine::RunCount& count, bool planned)
{
    std::string text = std::string(program) + ": " + std::to_string(count.listed) + " listed, " +
                       std::to_string(count.foundByScan) + " found by scan, " + std::to_string(count.transferred) +
                       (planned ? " to transfer, " : " transferred, ") + std::to_string(count.alreadyThere) +
                       " already transferred, " + std::to_string(count.duplicates) + " skipped as duplicates, " +
                       std::to_string(count.missing) + " missing, ";
    if (count.notListed)
        text += std::to_string(*count.notListed) + " not listed, ";
    return text + std::to_string(count.unreadable) + " unreadable.";
}

// Warns on `err` of what in the destination folder would stop the real run.
bool WarnOfDestination(const engine::DestinationCheck& check, const std::string& folder, const char* program,
                       std::FILE* err)
{
    const std::string prefix = std::string(program) + ": destination folder " + Quoted(folder);
    if (check.missing)
        platform::WriteText(err, prefix + " does not exist.\n");
    if (check.notAFolder)
        platform::WriteText(err, prefix + " is not a folder.\n");
    if (check.notWritable)
        platform::WriteText(err, prefix + " is not writable.\n");
    if (check.lacksSpace)
        platform::WriteText(err, prefix + " lacks the free space for the copies: they need " +
                                     ByteSizeText(check.neededBytes, Rounding::Up) + ", with " +
                                     ByteSizeText(check.availableBytes, Rounding::Down) + " free.\n");
    return !check.Passes();
}

// Prints the plan on `out` and warns on `err` about everything the real
// run would stop at: the destination folder, names too long, names taken.
int PrintPlan(const engine::RunPlan& run, const RunSettings& settings, const char* program, bool showCount,
              std::FILE* out, std::FILE* err)
{
    if (run.refused) {
        platform::WriteText(err, std::string(program) + ": " + *run.refused + "\n");
        return kExitUsage;
    }
    const std::vector<engine::PlannedTransfer>& plan = run.transfers;
    std::size_t tooLong = 0;
    // What an earlier run did is not planned again.
    for (const engine::PlannedTransfer& transfer : plan) {
        if (transfer.done || transfer.duplicate)
            continue;
        platform::WriteText(out, transfer.sourcePath + '\t' + transfer.destPath + '\n');
        if (transfer.nameTooLong)
            ++tooLong;
    }
    std::fflush(out);
    for (const engine::RunWarning& warning : run.warnings)
        platform::WriteText(err, std::string(program) + ": warning: " + warning.text + '\n' +
                                     (warning.details.empty() ? std::string() : warning.details + '\n'));
    // What the run would do with images whose names are taken.
    for (const engine::PlannedTransfer& transfer : plan) {
        if (transfer.duplicate)
            platform::WriteText(err, std::string(program) + ": skipped as a duplicate: " + transfer.sourcePath +
                                         " (the same image is " + transfer.destPath + ")\n");
        if (transfer.suffixed)
            platform::WriteText(err, std::string(program) + ": name taken, given a suffix: " + transfer.destPath +
                                         " (from " + transfer.sourcePath + ")\n");
    }
    for (const engine::PlannedTransfer& transfer : plan)
        if (!transfer.headerProblem.empty())
            platform::WriteText(err, std::string(program) + ": " + transfer.headerProblem + "\n");
    if (showCount)
        platform::WriteText(err, CountText(program, run.count, true) + "\n");
    if (plan.empty()) {
        platform::WriteText(err, NothingToTransferText(program, settings) + "\n");
        return kExitNothingToTransfer;
    }
    if (const std::size_t done = run.CountDone(); done > 0)
        platform::WriteText(err, std::string(program) + ": " + DoneText(done, plan.size()) + "\n");

    const bool destinationFails =
        WarnOfDestination(engine::RenameService::CheckDestination(settings, plan), settings.m_destFolder, program, err);
    for (const engine::PlannedTransfer& transfer : plan)
        if (transfer.nameTooLong && !run.namesMustFit)
            platform::WriteText(err, std::string(program) + ": name too long for the destination: " +
                                         transfer.destPath + " (from " + transfer.sourcePath + ")\n");
    const bool blocked = WriteBlocks(run, program, err);
    return destinationFails || blocked || tooLong > 0 ? kExitPlanCollides : kExitOk;
}

// A run's feedback on the error stream, with what only the command line
// does: its own wording where the engine's names no file, and the stop that
// a Ctrl+C asks for.
class RunTerminalFeedback : public TerminalFeedback
{
public:
    RunTerminalFeedback(std::FILE* err, bool everyStatus, const char* program, const RunSettings& settings,
                        bool showCount)
        : TerminalFeedback(err, everyStatus, program),
          m_err(err),
          m_program(program),
          m_settings(settings),
          m_showCount(showCount)
    {
    }
    // Nothing acts on a Ctrl+C any more.
    ~RunTerminalFeedback() override { StopWatchingForUserStop(); }
    RunTerminalFeedback(const RunTerminalFeedback&) = delete;
    RunTerminalFeedback& operator=(const RunTerminalFeedback&) = delete;

    void ShowStatus(const std::string& text) override
    {
        int image = 0;
        int count = 0;
        if (std::sscanf(text.c_str(), engine::statustexts::kWorkingFile, &image, &count) == 2) {
            // Until the first image is about to be transferred nothing has
            // changed, and a Ctrl+C ends the program at once, as it always did.
            // Watched before the status is shown, so that whoever sees it may
            // ask for the stop.
            if (!m_watching) {
                WatchForUserStop();
                m_watching = true;
            } else if (UserAskedToStop()) {
                StopBefore(image, count);
            }
        }
        TerminalFeedback::ShowStatus(text);
    }

    void ShowError(const std::string& text, const std::string& details) override
    {
        TerminalFeedback::ShowError(
            text == engine::messages::kNothingToTransfer ? NothingToTransferText(m_program, m_settings) : text,
            details);
    }

    void ShowSourceRefused(const std::string& reason) override
    {
        Finish();
        platform::WriteText(m_err, std::string(m_program) + ": " + reason + "\nNothing was copied.\n");
    }

    void ShowCount(const engine::RunCount& count) override
    {
        if (!m_showCount)
            return;
        Finish();
        platform::WriteText(m_err, CountText(m_program, count, false) + "\n");
    }

private:
    // Ends the program before the image `image` (counted from 0, as the
    // progress counts) of `count`, so that no copy is cut off. The engine's
    // transfer cannot be cancelled: ending the process is what the Ctrl+C
    // did before, only now between two images. Copies that still wait for
    // their names end with the process, as at any other end of it, so the
    // message does not count the images in place.
    [[noreturn]] void StopBefore(int image, int count)
    {
        Finish();
        platform::WriteText(m_err, std::string(m_program) + ": stopped by the user at image " +
                                       std::to_string(image + 1) + " of " + std::to_string(count) +
                                       ". Run the same command again to finish.\n");
        std::fflush(nullptr);
        std::_Exit(kExitStoppedByUser);
    }

    std::FILE* m_err;
    const char* m_program;
    const RunSettings& m_settings;
    bool m_showCount;
    bool m_watching = false;
};

// Whether `source` is a folder, or a file to read as an archive; else says
// what it is instead.
bool CheckSourceFolder(const std::string& source, const char* program, std::FILE* err)
{
    switch (platform::GetFileKind(source, true)) {
    case platform::FileKind::Directory: return true;
    case platform::FileKind::Regular:
        if (engine::RenameService::IsArchive(source))
            return true;
        platform::WriteText(err, std::string(program) + ": source folder " + Quoted(source) + " is not a folder.\n");
        return false;
    case platform::FileKind::Missing:
        platform::WriteText(err, std::string(program) + ": source folder " + Quoted(source) + " does not exist.\n");
        return false;
    default:
        platform::WriteText(err, std::string(program) + ": source folder " + Quoted(source) + " is not a folder.\n");
        return false;
    }
}

int ExitStatusOf(engine::RunOutcome outcome)
{
    switch (outcome) {
    case engine::RunOutcome::Completed: return kExitOk;
    case engine::RunOutcome::NothingToTransfer: return kExitNothingToTransfer;
    case engine::RunOutcome::NotStarted: return kExitTransferStopped;
    case engine::RunOutcome::TransferStopped: return kExitTransferStopped;
    case engine::RunOutcome::SourcesNotRemoved: return kExitNotRemoved;
    case engine::RunOutcome::SourceRefused: return kExitUsage;
    }
    return kExitTransferStopped;
}

} // namespace

int RunCliProgram(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    // Its messages and usage name the program as its users type it, whatever
    // path started it and on every system (no ".exe", no folder), as the
    // toolkit's own programs do.
    const char* program = VersionInfo::kCliInternalName;

    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(err, "%s: %s\n%s", program, error.c_str(), CliUsage(program, false).c_str());
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(CliUsage(program, true).c_str(), out);
        return kExitOk;
    }
    if (options.showVersion) {
        std::fprintf(out, "%s %s\n", program, VersionInfo::kProductVersion);
        return kExitOk;
    }
    if (!options.verifyManifest.empty())
        return RunVerify(options.verifyManifest, program, err);
    if (!options.undo.empty())
        return RunUndo(options, program, out, err);

    // The toolkit's own lines name no file: without --verbose the run says
    // instead which image's header could not be read.
    engine::RenameService::ConfigureToolkitLogging(options.verbose ? engine::ToolkitMessages::ErrorsAndWarnings
                                                                   : engine::ToolkitMessages::None);
    std::string problem;
    if (!engine::RenameService::ToolkitReady(problem)) {
        platform::WriteText(err, std::string(program) + ": " + problem + "\n");
        return kExitUsage;
    }
    // The engine finds no DICOMDIR where there is no folder either; the user
    // is told which it is.
    std::vector<std::string> sources{options.source};
    sources.insert(sources.end(), options.moreSources.begin(), options.moreSources.end());
    for (const std::string& source : sources) {
        if (!CheckSourceFolder(source, program, err))
            return kExitUsage;
        // Only copies come out of a disc image or a zip.
        if (engine::RenameService::IsArchive(source)) {
            if (options.deleteSource) {
                platform::WriteText(err, std::string(program) + ": " + Quoted(source) +
                                             " is an archive: its images can only be copied, so --delete-source "
                                             "is refused.\n");
                return kExitUsage;
            }
            if (options.destination == source) {
                platform::WriteText(err, std::string(program) + ": " + Quoted(source) +
                                             " is an archive: give a DESTINATION folder for its images.\n");
                return kExitUsage;
            }
        }
    }
    RunSettings settings;
    settings.m_sourceFolder = options.source;
    settings.m_destFolder = options.destination;
    settings.m_useDate = options.useDate;
    settings.m_deleteSource = options.deleteSource;
    settings.m_sourceMode = options.sourceMode == "scan"   ? engine::SourceMode::Scan
                            : options.sourceMode == "auto" ? engine::SourceMode::Auto
                                                           : engine::SourceMode::DicomDir;
    // The dry run, and a run told to use the DICOMDIR, say where it and the
    // folder disagree.
    settings.m_checkDicomDir =
        settings.m_sourceMode == engine::SourceMode::DicomDir && (options.dryRun || !options.sourceMode.empty());
    settings.m_moreSources = options.moreSources;
    settings.m_skipIdentical = options.skipIdentical;
    settings.m_onCollision =
        options.onCollision == "suffix" ? engine::CollisionPolicy::Suffix : engine::CollisionPolicy::Stop;
    settings.m_namePattern = options.namePattern;
    settings.m_patientToken = options.patientToken == "hash"  ? engine::PatientToken::Hash
                              : options.patientToken == "seq" ? engine::PatientToken::Sequence
                                                              : engine::PatientToken::None;
    settings.m_patientKeyFile = options.patientKey;
    settings.m_patientMapFile = options.patientMap;
    if (!engine::RenameService::CheckNaming(settings, problem)) {
        platform::WriteText(err, std::string(program) + ": " + problem + "\n");
        return kExitUsage;
    }
    if (!options.manifest.empty()) {
        settings.m_manifestFile = options.manifest;
        settings.m_manifestOptions = options.given;
        settings.m_programVersion = VersionInfo::kProductVersion;
        if (!options.dryRun && !engine::RenameService::CheckManifest(settings, problem)) {
            platform::WriteText(err, std::string(program) + ": " + problem + "\n");
            return kExitUsage;
        }
    }
    if (settings.m_patientToken != engine::PatientToken::None)
        platform::WriteText(err, std::string(program) +
                                     ": warning: the patient token keeps the patient's identity out of the names "
                                     "only: the files' headers still hold the patient's data. This does not "
                                     "anonymise them.\n");
    for (const std::string& source : sources)
        if (platform::IsSameFolder(source, settings.m_destFolder) && sources.size() > 1) {
            platform::WriteText(err, std::string(program) + ": the destination " + Quoted(settings.m_destFolder) +
                                         " is one of the sources; with several sources, give another.\n");
            return kExitUsage;
        }
    for (const std::string& source : sources) {
        RunSettings one = settings;
        one.m_sourceFolder = source;
        if (!engine::RenameService::MakeSettings(one, problem)) {
            std::string reason;
            const std::string unreadable = engine::RenameService::FindUnreadableDicomDir(source, reason);
            if (!unreadable.empty())
                platform::WriteText(err, std::string(program) + ": the DICOMDIR file " + Quoted(unreadable) +
                                             " cannot be read: " + reason + ".\n");
            else
                platform::WriteText(err, std::string(program) + ": " + Quoted(source) + ": " + problem + "\n");
            return kExitUsage;
        }
        if (source == options.source)
            settings.m_dicomDirPath = one.m_dicomDirPath;
    }
    const bool showCount = options.summary || platform::IsTerminal(err);

    if (options.dryRun)
        return PrintPlan(engine::RenameService::Plan(settings), settings, program, showCount, out, err);

    RunTerminalFeedback feedback(err, options.verbose, program, settings, showCount);
    feedback.ShowStatus(engine::statustexts::kWorking);
    const engine::RunOutcome outcome = engine::RenameService::Run(settings, feedback);
    feedback.Finish();
    return ExitStatusOf(outcome);
}
