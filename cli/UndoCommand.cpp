// SPDX-License-Identifier: BSD-3-Clause
#include "UndoCommand.h"
#include "ExitStatus.h"

#include "engine/RenameService.h"
#include "platform/ConsoleText.h"

#include <string>

namespace {

// One line per step, its fields separated by TABs, the kind first; the
// help lists them.
std::string StepLine(const engine::UndoStep& step)
{
    // The field count depends on the kind: a move or restore has source and target, the others a
    // single path. There is no default case, so a compiler that checks enum switches can point out
    // a kind added without a line here.
    switch (step.kind) {
    case engine::UndoStepKind::MakeFolder: return "make-folder\t" + step.path + "\n";
    case engine::UndoStepKind::MoveBack: return "move\t" + step.from + "\t" + step.path + "\n";
    case engine::UndoStepKind::RestoreDicomDir: return "restore\t" + step.from + "\t" + step.path + "\n";
    case engine::UndoStepKind::DeleteCopy: return "delete\t" + step.path + "\n";
    case engine::UndoStepKind::RemoveFolder: return "remove-folder\t" + step.path + "\n";
    }
    return std::string();
}

std::string CountText(const char* program, const engine::UndoCount& count, bool planned)
{
    std::string text = std::string(program) + ": " + std::to_string(count.undone) +
                       (planned ? " to undo, " : " undone, ") + std::to_string(count.alreadyUndone) +
                       " already undone, " + std::to_string(count.missing) + " missing, " +
                       std::to_string(count.changed) + " changed, " + std::to_string(count.blocked) + " in the way, " +
                       std::to_string(count.leftAlone) + " left alone";
    // Named only when above zero, so the usual line ends at "left alone".
    if (count.notReached > 0)
        text += ", " + std::to_string(count.notReached) + " still to undo";
    return text + ".";
}

} // namespace

// Lets the engine undo, or only plan the undo, and then reports from the filled UndoReport. The
// steps of a dry run go to `out`, so they can be piped or saved on their own; problems, notes and
// counts go to `err`.
int RunUndo(const CliOptions& options, const char* program, std::FILE* out, std::FILE* err)
{
    engine::UndoReport report;
    const engine::UndoOutcome outcome =
        engine::RenameService::Undo(options.undo, options.force, options.dryRun, report);
    // A refusal ends here with its reason alone: no steps, no counts, and status 2 rather than 1.
    if (outcome == engine::UndoOutcome::Refused) {
        platform::WriteText(err, std::string(program) + ": " + report.refusal + "\n");
        return kExitUsage;
    }
    if (options.dryRun) {
        for (const engine::UndoStep& step : report.steps)
            platform::WriteText(out, StepLine(step));
        // Flushed before anything goes to `err`, so that the steps come first when both streams
        // end in the same place.
        std::fflush(out);
    }
    for (const std::string& problem : report.problems)
        platform::WriteText(err, std::string(program) + ": " + problem + "\n");
    for (const std::string& note : report.notes)
        platform::WriteText(err, std::string(program) + ": " + note + "\n");
    // Names --force as the way on, since images that no longer match kept the undo from starting;
    // the counts still follow.
    if (outcome == engine::UndoOutcome::NotStarted)
        platform::WriteText(err, std::string(program) +
                                     (options.dryRun ? ": nothing would be changed" : ": nothing was changed") +
                                     "; --force undoes the images that still match and leaves the others.\n");
    platform::WriteText(err, CountText(program, report.count, options.dryRun) + "\n");
    // Any other outcome gives 1, in a dry run too, so a script can test with --dry-run whether the
    // undo would go through.
    return outcome == engine::UndoOutcome::Completed ? kExitOk : kExitTransferStopped;
}
