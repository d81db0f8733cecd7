// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "DicomDirWalk.h"
#include "ImageRecord.h"
#include "OutputNaming.h"

#include "engine/RunFeedback.h"
#include "engine/RunOutcome.h"
#include "engine/RunPlan.h"
#include "engine/RunSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DestinationNames;

// The run engine: reads a DICOMDIR, names every referenced image and copies
// or moves it into the destination folder. One job serves any number of runs,
// one after the other; each run starts from empty lists. The job holds the
// run's settings and lists; the walk, the naming and the transfer each work
// on them in turn.
class CRenameJob
{
public:
    CRenameJob();
    ~CRenameJob();
    CRenameJob(const CRenameJob&) = delete;
    CRenameJob& operator=(const CRenameJob&) = delete;

    // One whole run: walk, survey, transfer, removal. Reports only through
    // `feedback`, and returns how it ended.
    RunOutcome Run(const RunSettings& settings, RunFeedback& feedback);

    // The steps of a run before its first transfer, changing nothing: walk,
    // what an earlier run did, survey, and a destination path for every
    // record, exactly as Run would name them, with the marks of what would
    // keep the real run from starting or stop it.
    RunPlan Plan(const RunSettings& settings);

    // Frees every record, series entry and source entry of the last run.
    void ClearLists();

    // What the last run or plan left behind, for tests.
    const ImageList& Images() const { return m_images; }
    const SeriesMaxList& SeriesMaxima() const { return m_seriesMax; }
    const SourceEntryList& SourceEntries() const { return m_sourceEntries; }
    std::int32_t MaxSeries() const { return m_maxSeries; }
    const std::vector<RunWarning>& Warnings() const { return m_walk.Warnings(); }
    const std::vector<std::pair<std::size_t, std::string>>& HeaderProblems() const { return m_walk.HeaderProblems(); }
    // The longest name the last run's or plan's destination takes.
    const platform::NameLimit& NameLimit() const { return m_naming.NameLimit(); }

private:
    void StartRun(const RunSettings& settings);
    // Everything before the first transfer, for Plan and Run alike: the
    // walk, the images an earlier run transferred, every name, and the
    // destinations taken.
    void Prepare(const RunSettings& settings);
    // Notes each record whose destination is taken by an earlier record or
    // by an entry of `destination`, and the first such clash.
    void FindClashes(const DestinationNames& destination);
    // The plan of what Prepare found.
    RunPlan MakePlan() const;

    RunSettings m_settings;
    ImageList m_images;
    SeriesMaxList m_seriesMax;
    SourceEntryList m_sourceEntries;
    std::int32_t m_maxSeries = 0;
    // What Prepare found in the way: the records whose destination is taken
    // (ascending), and the first of them with its cause.
    std::vector<std::size_t> m_taken;
    std::optional<Clash> m_firstClash;

    DicomDirWalk m_walk;
    OutputNaming m_naming;
};
