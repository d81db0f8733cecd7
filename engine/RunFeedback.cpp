// SPDX-License-Identifier: BSD-3-Clause
// What a run tells its front end by default, and the words for a run that
// cannot start.
#include "engine/RunFeedback.h"
#include "engine/RunPlan.h"

#include <algorithm>

namespace engine {
namespace {

// The pointer to member picks which flag of PlannedTransfer is counted, so one loop serves all the
// counters of RunPlan.
std::size_t CountMarked(const RunPlan& plan, bool PlannedTransfer::*mark)
{
    return static_cast<std::size_t>(std::count_if(plan.transfers.begin(), plan.transfers.end(),
                                                  [mark](const PlannedTransfer& transfer) { return transfer.*mark; }));
}

// Gives the first image in plan order, or null when none has the flag. The pointer leads into
// `plan.transfers`, so it holds only while the plan lives and its list is unchanged.
const PlannedTransfer* FirstMarked(const RunPlan& plan, bool PlannedTransfer::*mark)
{
    for (const PlannedTransfer& transfer : plan.transfers)
        if (transfer.*mark)
            return &transfer;
    return nullptr;
}

} // namespace

std::size_t RunPlan::CountCollisions() const
{
    return CountMarked(*this, &PlannedTransfer::collides);
}

std::size_t RunPlan::CountDone() const
{
    return CountMarked(*this, &PlannedTransfer::done);
}

std::size_t RunPlan::CountSourcesMissing() const
{
    return CountMarked(*this, &PlannedTransfer::sourceMissing);
}

std::size_t RunPlan::CountTooLong() const
{
    return CountMarked(*this, &PlannedTransfer::nameTooLong);
}

// Words the plan's first clash, with the cases tried in order: no clash gives an empty text, then
// a file already on disk, a clash by the name pattern, differing dates, and last two images that
// agree throughout.
std::string ExplainClash(const RunPlan& plan, const std::string& dateOptionName)
{
    if (!plan.firstClash)
        return std::string();
    const Clash& clash = *plan.firstClash;
    // Tests whether an earlier image is recorded, not its index, so index 0, the plan's first
    // image, counts as one.
    if (!clash.earlier)
        return "A file of this name is already in the destination folder.";
    std::string text =
        "An earlier image of this run, " + plan.transfers[*clash.earlier].sourcePath + ", gets the same name. ";
    // Comes before the date hint, so a clash made by the pattern is not answered with the date
    // option.
    if (clash.byPattern)
        return text + "The name pattern gives both the same name: an attribute that tells them apart, such as the "
                      "echo or acquisition number, or a suffix would.";
    // The date helps only where it tells the two apart; else the hint would
    // send the user into the same stop again.
    if (!clash.dateInName && clash.datesDiffer)
        return text + "Their series dates differ: " + dateOptionName + " tells them apart.";
    // Reached when the date is in the name already or when the dates agree. The list of parts
    // names the date only in the first case.
    return text + "The two images agree in every part of the name (patient, modality, description, series, " +
           (clash.dateInName ? "instance and date" : "instance") +
           "), so they cannot share one folder under these names.";
}

} // namespace engine

using engine::PlannedTransfer;
using engine::RunPlan;

// Gathers up to three reasons into one error: missing sources, taken names and names that are too
// long. `text` gets the count and the first case of each, `details` its paths. Expects a plan with
// at least one of them, as the closing line is added in any case.
void RunFeedback::ShowRunBlocked(const RunPlan& plan)
{
    const std::string total = std::to_string(plan.transfers.size());
    std::string text;
    std::string details;
    if (const PlannedTransfer* missing = engine::FirstMarked(plan, &PlannedTransfer::sourceMissing)) {
        text = "The source file of " + std::to_string(plan.CountSourcesMissing()) + " of " + total +
               " images is gone, and no file in the destination folder holds the image.\nThe first is " +
               missing->sourcePath + ".";
        details =
            "Source: " + missing->sourcePath + "\n" +
            (missing->instanceUid.empty() ? "Its DICOMDIR record names no SOP Instance UID, by which it could be found."
                                          : "SOP Instance UID: " + missing->instanceUid);
    }
    // From here on a separator is added only when an earlier block wrote something, so the message
    // does not start with a blank line when this is the first reason.
    if (plan.firstClash) {
        const PlannedTransfer& first = plan.transfers[plan.firstClash->image];
        text += std::string(text.empty() ? "" : "\n") + std::to_string(plan.CountCollisions()) + " of " + total +
                " destination names are taken.\nThe first is " + first.destPath + ".";
        details += std::string(details.empty() ? "" : "\n\n") + "Source: " + first.sourcePath +
                   "\nDestination: " + first.destPath + "\n" + ExplainClash(plan, DateOptionName());
    }
    // Names that are too long count as a reason only when the plan says that names must fit.
    // Otherwise the flag may be set and is not mentioned here.
    if (const PlannedTransfer* tooLong = engine::FirstMarked(plan, &PlannedTransfer::nameTooLong);
        tooLong && plan.namesMustFit) {
        text += std::string(text.empty() ? "" : "\n") + std::to_string(plan.CountTooLong()) + " of " + total +
                " names are too long for the destination, even cut.\nThe first is " + tooLong->destPath + ".";
        details += std::string(details.empty() ? "" : "\n\n") + "Source: " + tooLong->sourcePath +
                   "\nDestination: " + tooLong->destPath;
    }
    ShowError(text + "\nNothing was copied or moved.", details);
}

// Goes out as a warning with empty details, as skipping finished images is no error.
void RunFeedback::ShowDone(std::size_t done, std::size_t total)
{
    ShowWarning(std::to_string(done) + " of " + std::to_string(total) +
                    " images were transferred by an earlier run that stopped; they are skipped.",
                std::string());
}
