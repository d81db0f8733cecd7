// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/RunFeedback.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One image of a dry run: where it is and where the run would put it.
struct PlannedTransfer
{
    std::string sourcePath;
    std::string destPath;
    // The destination is taken by an earlier image of the plan, or a file of
    // that name already exists: the run does not start.
    bool collides = false;
    // The name is longer than the destination's file system takes, even
    // with its texts shortened: the real run would stop there.
    bool nameTooLong = false;
    // When the toolkit could not read the image's header without an error:
    // the warning the real run would give.
    std::string headerProblem;
    // An earlier run that stopped has transferred the image: `destPath` holds
    // it, and the run skips it.
    bool done = false;
    // The source file is gone, and no file in the destination folder holds
    // the image: the run does not start.
    bool sourceMissing = false;
    // The identity of a missing source's image, as its DICOMDIR record names
    // it; empty when the record names none.
    std::string instanceUid;
};

// The first image whose destination is taken, and by what.
struct Clash
{
    std::size_t image = 0; // its index in RunPlan::transfers
    // The earlier image of the plan that gets the same name; none when a
    // file of that name is already in the destination folder.
    std::optional<std::size_t> earlier;
    bool dateInName = false; // the names carry the series date
    // The two images' series dates differ: with the date in the names, they
    // would not clash.
    bool datesDiffer = false;
};

// A dry run: every image and its destination, in the order the run would
// take them, and what the run would go on past (which it shows through
// RunFeedback::ShowWarning).
struct RunPlan
{
    std::vector<PlannedTransfer> transfers;
    std::vector<RunWarning> warnings;
    std::optional<Clash> firstClash; // when any destination is taken

    // How many transfers have the mark.
    std::size_t CountCollisions() const;
    std::size_t CountDone() const;
    std::size_t CountSourcesMissing() const;
    // What keeps the run from starting: a destination taken, or a source gone.
    bool Blocked() const { return CountCollisions() > 0 || CountSourcesMissing() > 0; }
};

// Why the first clash of `plan` cannot be: what takes the name, and what
// would tell the two images apart (`dateOptionName` is how the front end
// names the date option). Empty when nothing clashes.
std::string ExplainClash(const RunPlan& plan, const std::string& dateOptionName);

} // namespace engine
