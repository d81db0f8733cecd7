// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli: the run engine without a window, for scripts and servers.
#include "CliOptions.h"
#include "ExitStatus.h"
#include "TerminalFeedback.h"

#include "engine/RenameService.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"
#include "platform/ConsoleProgram.h"
#include "platform/ConsoleText.h"
#include "res/VersionInfo.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* ProgramName(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "vantrel-cli";
    const std::size_t slash = path.find_last_of('/');
    return argv0 && slash != std::string::npos ? argv0 + slash + 1 : "vantrel-cli";
}

std::string Quoted(const std::string& folder)
{
    return "'" + folder + "'";
}

// Warns on stderr of what in the destination folder would stop the real run.
bool WarnOfDestination(const DestinationCheck& check, const std::string& folder, const char* program)
{
    const std::string prefix = std::string(program) + ": destination folder " + Quoted(folder);
    if (check.missing)
        platform::WriteText(stderr, prefix + " does not exist.\n");
    if (check.notAFolder)
        platform::WriteText(stderr, prefix + " is not a folder.\n");
    if (check.notWritable)
        platform::WriteText(stderr, prefix + " is not writable.\n");
    if (check.lacksSpace)
        platform::WriteText(stderr, prefix + " lacks the free space for the copies: they need " +
                                        std::to_string(check.neededBytes) + " bytes, " +
                                        std::to_string(check.availableBytes) + " are free.\n");
    return !check.Passes();
}

// Prints the plan on stdout and warns on stderr about everything the real
// run would stop at: the destination folder, names too long, names taken.
int PrintPlan(const std::vector<PlannedTransfer>& plan, const std::vector<RunWarning>& warnings,
              const RunSettings& settings, const char* program)
{
    std::size_t collisions = 0;
    std::size_t tooLong = 0;
    for (const PlannedTransfer& transfer : plan) {
        platform::WriteText(stdout, transfer.sourcePath + '\t' + transfer.destPath + '\n');
        if (transfer.collides)
            ++collisions;
        if (transfer.nameTooLong)
            ++tooLong;
    }
    std::fflush(stdout);
    for (const RunWarning& warning : warnings)
        platform::WriteText(stderr, std::string(program) + ": warning: " + warning.text + '\n' +
                                        (warning.details.empty() ? std::string() : warning.details + '\n'));
    for (const PlannedTransfer& transfer : plan)
        if (!transfer.headerProblem.empty())
            platform::WriteText(stderr, std::string(program) + ": " + transfer.headerProblem + "\n");
    if (plan.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, Messages::kNothingToTransfer);
        return kExitNothingToTransfer;
    }

    const bool destinationFails =
        WarnOfDestination(RenameService::CheckDestination(settings, plan), settings.m_destFolder, program);
    for (const PlannedTransfer& transfer : plan)
        if (transfer.nameTooLong)
            platform::WriteText(stderr, std::string(program) + ": name too long for the destination: " +
                                            transfer.destPath + " (from " + transfer.sourcePath + ")\n");
    for (const PlannedTransfer& transfer : plan)
        if (transfer.collides)
            platform::WriteText(stderr, std::string(program) + ": destination taken: " + transfer.destPath + " (from " +
                                            transfer.sourcePath + ")\n");
    if (collisions > 0)
        std::fprintf(stderr,
                     "%s: %zu of %zu destinations are taken; the run would stop at the first of them.\n"
                     "Use --date, or another destination folder, to tell the images apart.\n",
                     program, collisions, plan.size());
    return destinationFails || collisions > 0 || tooLong > 0 ? kExitPlanCollides : kExitOk;
}

int ExitStatusOf(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed: return kExitOk;
    case RunOutcome::NothingToTransfer: return kExitNothingToTransfer;
    case RunOutcome::TransferStopped: return kExitTransferStopped;
    case RunOutcome::SourcesNotRemoved: return kExitNotRemoved;
    }
    return kExitTransferStopped;
}

} // namespace

int ConsoleMain(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    const char* program = ProgramName(argc > 0 ? argv[0] : nullptr);

    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), CliUsage(program, false).c_str());
        return kExitUsage;
    }
    if (options.showHelp) {
        std::fputs(CliUsage(program, true).c_str(), stdout);
        return kExitOk;
    }
    if (options.showVersion) {
        std::printf("%s %s\n", program, VersionInfo::kProductVersion);
        return kExitOk;
    }

    // The toolkit's own lines name no file: without --verbose the run says
    // instead which image's header could not be read.
    RenameService::ConfigureToolkitLogging(options.verbose ? ToolkitMessages::ErrorsAndWarnings
                                                           : ToolkitMessages::None);
    std::string problem;
    if (!RenameService::ToolkitReady(problem)) {
        platform::WriteText(stderr, std::string(program) + ": " + problem + "\n");
        return kExitUsage;
    }
    RunSettings settings;
    if (!RenameService::MakeSettings(
            RunRequest{options.source, options.destination, options.useDate, options.deleteSource}, settings,
            problem)) {
        platform::WriteText(stderr, std::string(program) + ": " + Quoted(options.source) + ": " + problem + "\n");
        return kExitUsage;
    }

    RenameService service;
    if (options.dryRun) {
        const std::vector<PlannedTransfer> plan = service.Plan(settings);
        return PrintPlan(plan, service.LastWarnings(), settings, program);
    }

    TerminalFeedback feedback(stderr, options.verbose, program);
    feedback.ShowStatus(StatusTexts::kWorking);
    const RunOutcome outcome = service.Run(settings, feedback);
    feedback.Finish();
    return ExitStatusOf(outcome);
}
