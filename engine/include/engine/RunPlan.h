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
    // With the skip-identical option: the same image (SOP Instance UID and
    // data set) is in the destination already, or goes there first from an
    // earlier image of the run; `destPath` names it, and the run skips this one.
    bool duplicate = false;
    // With the suffix collision policy: the name was taken, and `destPath`
    // carries the suffix that tells the image apart.
    bool suffixed = false;
};

// Two different images that claim one identity: the run does not start.
struct IdentityConflict
{
    std::size_t image = 0;   // its index in RunPlan::transfers
    std::string otherPath;   // the file in the destination, or the source of an earlier image of the run
    std::string instanceUid; // the SOP Instance UID they share
};

// How many images a run found and what it did (a plan: would do) with them.
struct RunCount
{
    std::size_t listed = 0;       // named by a DICOMDIR
    std::size_t foundByScan = 0;  // found by a scan of a folder
    std::size_t transferred = 0;  // copied or moved by this run
    std::size_t alreadyThere = 0; // transferred by an earlier run that stopped
    std::size_t duplicates = 0;   // skipped: the same image is in the destination
    std::size_t missing = 0;      // listed, but neither in its place nor in the destination
    // DICOM files of a source folder that its DICOMDIR does not list; known
    // only where the DICOMDIR was compared with the folder.
    std::optional<std::size_t> notListed;
    std::size_t unreadable = 0; // files or headers that could not be read (whole)
};

// The first image whose destination is taken, and by what.
struct Clash
{
    std::size_t image = 0; // its index in RunPlan::transfers
    // The earlier image of the plan that gets the same name; none when a
    // file of that name is already in the destination folder.
    std::optional<std::size_t> earlier;
    bool dateInName = false; // the names carry the series date
    bool byPattern = false;  // the names come from a pattern of the user's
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
    std::vector<IdentityConflict> conflicts;
    RunCount count; // `transferred`: how many the run would transfer
    // Why a source cannot be read at all; the run does not start.
    std::optional<std::string> refused;
    // A name too long for the destination keeps the run from starting
    // (names from a pattern); else the run stops at it.
    bool namesMustFit = false;

    // How many transfers have the mark.
    std::size_t CountCollisions() const;
    std::size_t CountDone() const;
    std::size_t CountSourcesMissing() const;
    // What keeps the run from starting: a destination taken, a source gone,
    // one identity held by two different images, or a name from a pattern
    // that cannot fit.
    bool Blocked() const
    {
        return CountCollisions() > 0 || CountSourcesMissing() > 0 || !conflicts.empty() ||
               (namesMustFit && CountTooLong() > 0);
    }
    std::size_t CountTooLong() const;
};

// Why the first clash of `plan` cannot be: what takes the name, and what
// would tell the two images apart (`dateOptionName` is how the front end
// names the date option). Empty when nothing clashes.
std::string ExplainClash(const RunPlan& plan, const std::string& dateOptionName);

} // namespace engine
