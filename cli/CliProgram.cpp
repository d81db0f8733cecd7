// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli: the run engine without a window, for scripts and servers.
#include "CliProgram.h"
#include "CliOptions.h"
#include "ExitStatus.h"
#include "PlanReport.h"
#include "TerminalFeedback.h"

#include "engine/RenameService.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"
#include "platform/ConsoleText.h"
#include "res/VersionInfo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::string& folder)
{
    return "'" + folder + "'";
}

// Warns on `err` of what in the destination folder would stop the real run.
bool WarnOfDestination(const DestinationCheck& check, const std::string& folder, const char* program, std::FILE* err)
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
                                     std::to_string(check.neededBytes) + " bytes, " +
                                     std::to_string(check.availableBytes) + " are free.\n");
    return !check.Passes();
}

// Prints the plan on `out` and warns on `err` about everything the real
// run would stop at: the destination folder, names too long, names taken.
int PrintPlan(const RunPlan& run, const RunSettings& settings, const char* program, std::FILE* out, std::FILE* err)
{
    const std::vector<PlannedTransfer>& plan = run.transfers;
    std::size_t tooLong = 0;
    // What an earlier run did is not planned again.
    for (const PlannedTransfer& transfer : plan) {
        if (transfer.done)
            continue;
        platform::WriteText(out, transfer.sourcePath + '\t' + transfer.destPath + '\n');
        if (transfer.nameTooLong)
            ++tooLong;
    }
    std::fflush(out);
    for (const RunWarning& warning : run.warnings)
        platform::WriteText(err, std::string(program) + ": warning: " + warning.text + '\n' +
                                     (warning.details.empty() ? std::string() : warning.details + '\n'));
    for (const PlannedTransfer& transfer : plan)
        if (!transfer.headerProblem.empty())
            platform::WriteText(err, std::string(program) + ": " + transfer.headerProblem + "\n");
    if (plan.empty()) {
        std::fprintf(err, "%s: %s\n", program, Messages::kNothingToTransfer);
        return kExitNothingToTransfer;
    }
    if (const std::size_t done = run.CountDone(); done > 0)
        platform::WriteText(err, std::string(program) + ": " + DoneText(done, plan.size()) + "\n");

    const bool destinationFails =
        WarnOfDestination(RenameService::CheckDestination(settings, plan), settings.m_destFolder, program, err);
    for (const PlannedTransfer& transfer : plan)
        if (transfer.nameTooLong)
            platform::WriteText(err, std::string(program) + ": name too long for the destination: " +
                                         transfer.destPath + " (from " + transfer.sourcePath + ")\n");
    const bool blocked = WriteBlocks(run, program, err);
    return destinationFails || blocked || tooLong > 0 ? kExitPlanCollides : kExitOk;
}

int ExitStatusOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return kExitOk;
    case RunOutcome::NothingToTransfer: return kExitNothingToTransfer;
    case RunOutcome::NotStarted: return kExitTransferStopped;
    case RunOutcome::TransferStopped: return kExitTransferStopped;
    case RunOutcome::SourcesNotRemoved: return kExitNotRemoved;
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

    // The toolkit's own lines name no file: without --verbose the run says
    // instead which image's header could not be read.
    RenameService::ConfigureToolkitLogging(options.verbose ? ToolkitMessages::ErrorsAndWarnings
                                                           : ToolkitMessages::None);
    std::string problem;
    if (!RenameService::ToolkitReady(problem)) {
        platform::WriteText(err, std::string(program) + ": " + problem + "\n");
        return kExitUsage;
    }
    RunSettings settings{options.source, options.destination, std::string(), options.useDate, options.deleteSource};
    if (!RenameService::MakeSettings(settings, problem)) {
        platform::WriteText(err, std::string(program) + ": " + Quoted(options.source) + ": " + problem + "\n");
        return kExitUsage;
    }

    if (options.dryRun)
        return PrintPlan(RenameService::Plan(settings), settings, program, out, err);

    RenameService service;
    TerminalFeedback feedback(err, options.verbose, program);
    feedback.ShowStatus(StatusTexts::kWorking);
    const RunOutcome outcome = service.Run(settings, feedback);
    feedback.Finish();
    return ExitStatusOf(outcome);
}
