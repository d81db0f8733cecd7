// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/RunFeedback.h"

#include <string>
#include <vector>

// One image of a dry run: where it is and where the run would put it.
struct PlannedTransfer
{
    std::string sourcePath;
    std::string destPath;
    // The destination is taken by an earlier image of the plan, or a file of
    // that name already exists: the real run would stop there.
    bool collides = false;
    // The name is longer than the destination's file system takes, even
    // with its texts shortened: the real run would stop there.
    bool nameTooLong = false;
    // When the toolkit could not read the image's header without an error:
    // the warning the real run would give.
    std::string headerProblem;
};

// A dry run: every image and its destination, in the order the run would
// take them, and what the run would go on past (which it shows through
// RunFeedback::ShowWarning).
struct RunPlan
{
    std::vector<PlannedTransfer> transfers;
    std::vector<RunWarning> warnings;
};
