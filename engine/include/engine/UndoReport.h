// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// How the undoing of a run, from its manifest, ended.
enum class UndoOutcome
{
    Completed,  // every image listed is back as it was before the run (or was already)
    NotStarted, // images are missing, changed or in the way: nothing was changed
    Incomplete, // some images were left (with force, or a step failed); the others are undone
    Refused,    // the manifest cannot be read, or a path of it leads outside its folder
};

// One change an undo makes, in the order it makes them.
enum class UndoStepKind
{
    MakeFolder,      // `path`: a source folder the run removed, or one an image goes back into
    MoveBack,        // `from` (in the destination) to `path` (its source)
    RestoreDicomDir, // `from` (the copy the run kept) copied to `path`
    DeleteCopy,      // `path`: a copy whose source is there, unchanged
    RemoveFolder,    // `path`: a folder the run made in the destination, left empty
};

struct UndoStep
{
    UndoStepKind kind = UndoStepKind::MoveBack;
    std::string path;
    std::string from; // empty where the kind has none
};

// What became of the images a manifest lists.
struct UndoCount
{
    std::size_t undone = 0;        // moved back, or their copies deleted
    std::size_t alreadyUndone = 0; // back at their sources already (an undo that stopped)
    std::size_t missing = 0;       // neither in the destination nor back at their sources
    std::size_t changed = 0;       // another size or SHA-256 in the destination
    // In the way: the source path taken by another file, a copy's source
    // gone or changed (the copy may be the only one), or a step that failed.
    std::size_t blocked = 0;
    std::size_t leftAlone = 0;  // duplicates and images an earlier run had transferred
    std::size_t notReached = 0; // still to undo: the undo did not start, or stopped before them
};

struct UndoReport
{
    // What was done; for a dry run, what would be.
    std::vector<UndoStep> steps;
    // One line each: what stands in the way, or went wrong, and where.
    std::vector<std::string> problems;
    // What the undo left on purpose, such as a made folder that is not empty.
    std::vector<std::string> notes;
    UndoCount count;
    // Why the manifest was refused (UndoOutcome::Refused).
    std::string refusal;
};

} // namespace engine
