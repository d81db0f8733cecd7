// SPDX-License-Identifier: BSD-3-Clause
#include "PlanReport.h"

#include "platform/ConsoleText.h"

// Turns what keeps a planned run from starting into lines on the error stream. WriteBlocks goes
// through four kinds of block in turn: sources gone, destinations taken, SOP Instance UIDs shared
// by different images, and names too long. For each it writes a line per image and then a total.
// The dry run turns a true result into its exit status, while TerminalFeedback::ShowRunBlocked
// ignores the result and flushes the stream itself. DoneText supplies the note on earlier progress
// to both.
bool WriteBlocks(const engine::RunPlan& plan, const std::string& program, std::FILE* err)
{
    // Counts all planned images, also those already done or skipped as duplicates, so "3 of 120"
    // is a share of the whole plan, not of what is left to transfer.
    const std::string total = std::to_string(plan.transfers.size());
    const std::size_t missing = plan.CountSourcesMissing();
    for (const engine::PlannedTransfer& transfer : plan.transfers)
        if (transfer.sourceMissing)
            platform::WriteText(err, program + ": source gone: " + transfer.sourcePath +
                                         ", and no file in the destination folder holds its image (" +
                                         (transfer.instanceUid.empty()
                                              ? std::string("its DICOMDIR record names no SOP Instance UID")
                                              : "SOP Instance UID " + transfer.instanceUid) +
                                         ")\n");
    if (missing > 0)
        platform::WriteText(err, program + ": " + std::to_string(missing) + " of " + total +
                                     " sources are gone, so the run does not start: nothing is copied or moved.\n");

    const std::size_t collisions = plan.CountCollisions();
    for (const engine::PlannedTransfer& transfer : plan.transfers)
        if (transfer.collides)
            platform::WriteText(err, program + ": destination taken: " + transfer.destPath + " (from " +
                                         transfer.sourcePath + ")\n");
    // The first clash is explained only when the plan recorded one; without it the taken
    // destinations are still listed above and still make the result true.
    if (collisions > 0 && plan.firstClash) {
        // The clash holds an index into transfers, as each conflict below does, so the list must
        // keep its order and size once these are recorded.
        const engine::PlannedTransfer& first = plan.transfers[plan.firstClash->image];
        platform::WriteText(err, program + ": " + std::to_string(collisions) + " of " + total +
                                     " destinations are taken, so the run does not start: nothing is copied or "
                                     "moved.\nThe first is " +
                                     first.destPath + " (from " + first.sourcePath + "). " +
                                     engine::ExplainClash(plan, "--date") + "\n");
    }
    for (const engine::IdentityConflict& conflict : plan.conflicts)
        platform::WriteText(err, program + ": one SOP Instance UID, two different images: " +
                                     plan.transfers[conflict.image].sourcePath + " and " + conflict.otherPath + " (" +
                                     conflict.instanceUid + ")\n");
    if (!plan.conflicts.empty())
        platform::WriteText(err, program + ": " + std::to_string(plan.conflicts.size()) + " of " + total +
                                     " images share their SOP Instance UID with other data, so the run does not "
                                     "start: nothing is copied or moved.\n");
    // Names from a pattern are checked before the run: one that cannot fit
    // keeps it from starting.
    const std::size_t tooLong = plan.namesMustFit ? plan.CountTooLong() : 0;
    // Without namesMustFit a long name is neither written nor counted here. PrintPlan then lists
    // it itself, so a dry run reports each long name once: with two such names and no other block
    // this function returns false, yet the dry run still ends with kExitPlanCollides.
    for (const engine::PlannedTransfer& transfer : plan.transfers)
        if (transfer.nameTooLong && plan.namesMustFit)
            platform::WriteText(err, program + ": name too long for the destination: " + transfer.destPath + " (from " +
                                         transfer.sourcePath + ")\n");
    if (tooLong > 0)
        platform::WriteText(err, program + ": " + std::to_string(tooLong) + " of " + total +
                                     " names are too long for the destination even when cut, so the run does not "
                                     "start: nothing is copied or moved.\n");
    return missing > 0 || collisions > 0 || !plan.conflicts.empty() || tooLong > 0;
}

// Carries no program name, because both callers put it in front: PrintPlan directly, ShowDone
// through ShowWarning.
std::string DoneText(std::size_t done, std::size_t total)
{
    return std::to_string(done) + " of " + std::to_string(total) +
           " images were transferred by an earlier run that stopped; they are skipped.";
}
