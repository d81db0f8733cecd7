// SPDX-License-Identifier: BSD-3-Clause
// vantrel-cli: the run engine without a window, for scripts and servers.
#include "CliOptions.h"
#include "ExitStatus.h"
#include "TerminalFeedback.h"

#include "engine/RenameService.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"
#include "platform/ConsoleText.h"
#include "res/VersionInfo.h"
#ifdef _WIN32
#include "platform/win32/Unicode.h"
#endif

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

// Prints the plan on stdout, and on stderr what the run would go on past
// and every destination it would stop at.
int PrintPlan(const std::vector<PlannedTransfer>& plan, const std::vector<RunWarning>& warnings, const char* program)
{
    std::size_t collisions = 0;
    for (const PlannedTransfer& transfer : plan) {
        platform::WriteText(stdout, transfer.sourcePath + '\t' + transfer.destPath + '\n');
        if (transfer.collides)
            ++collisions;
    }
    std::fflush(stdout);
    for (const RunWarning& warning : warnings)
        platform::WriteText(stderr, std::string(program) + ": warning: " + warning.text + '\n' +
                                        (warning.details.empty() ? std::string() : warning.details + '\n'));
    if (plan.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, Messages::kNothingToTransfer);
        return kExitNothingToTransfer;
    }
    if (collisions == 0)
        return kExitOk;
    for (const PlannedTransfer& transfer : plan)
        if (transfer.collides)
            platform::WriteText(stderr, std::string(program) + ": destination taken: " + transfer.destPath + " (from " +
                                            transfer.sourcePath + ")\n");
    std::fprintf(stderr,
                 "%s: %zu of %zu destinations are taken; the run would stop at the first of them.\n"
                 "Use --date, or another destination folder, to tell the images apart.\n",
                 program, collisions, plan.size());
    return kExitPlanCollides;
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

#ifdef _WIN32
int CliMain(int argc, char** argv)
#else
int main(int argc, char** argv)
#endif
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

    RenameService::ConfigureToolkitLogging(options.verbose);
    std::string problem;
    RunSettings settings;
    if (!RenameService::ToolkitReady(problem) ||
        !RenameService::MakeSettings(
            RunRequest{options.source, options.destination, options.useDate, options.deleteSource}, settings,
            problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return kExitUsage;
    }

    RenameService service;
    if (options.dryRun) {
        const std::vector<PlannedTransfer> plan = service.Plan(settings);
        return PrintPlan(plan, service.LastWarnings(), program);
    }

    TerminalFeedback feedback(stderr, options.verbose);
    feedback.ShowStatus(StatusTexts::kWorking);
    const RunOutcome outcome = service.Run(settings, feedback);
    feedback.Finish();
    return ExitStatusOf(outcome);
}

#ifdef _WIN32
// Windows hands the arguments over in UTF-16; the program works in UTF-8.
int wmain(int argc, wchar_t** argv)
{
    platform::PrepareConsole();
    platform::win32::Utf8Arguments arguments(argc, argv);
    return CliMain(arguments.argc(), arguments.argv());
}
#endif
