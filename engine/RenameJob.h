// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"
#include "naming/OutputNaming.h"
#include "naming/PatientTokens.h"
#include "source/ImageSource.h"
#include "transfer/FileTransfer.h"

#include "engine/RunFeedback.h"
#include "engine/RunOutcome.h"
#include "engine/RunPlan.h"
#include "engine/RunSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class DestinationNames;

// Where the images of a run of `settings` come from.
std::unique_ptr<ImageSource> ImageSourceFor(const RunSettings& settings);
// The settings of one source folder of a run of `settings` (0: the first,
// then the further ones): its folder and its DICOMDIR, and no others.
RunSettings SettingsOfSource(const RunSettings& settings, std::size_t source);

} // namespace engine

// The run engine: reads a DICOMDIR, names every referenced image and copies
// or moves it into the destination folder. One job serves any number of runs,
// one after the other; each run starts from empty lists. A run is three
// steps, each a function of values: the walk (ImageSource) returns the
// images, the naming (NamingRule) a name for each, and the transfer
// (Transfer) what it did with each. The job keeps what they returned.
class CRenameJob
{
public:
    CRenameJob();
    ~CRenameJob();
    CRenameJob(const CRenameJob&) = delete;
    CRenameJob& operator=(const CRenameJob&) = delete;

    // One whole run: walk, survey, transfer, removal. Reports only through
    // `feedback`, and returns how it ended.
    engine::RunOutcome Run(const RunSettings& settings, RunFeedback& feedback);

    // The steps of a run before its first transfer, changing nothing: walk,
    // what an earlier run did, survey, and a destination path for every
    // record, exactly as Run would name them, with the marks of what would
    // keep the real run from starting or stop it.
    engine::RunPlan Plan(const RunSettings& settings);

    // Frees every record and source entry of the last run, and what else it found.
    void ClearLists();

    // What the last run or plan left behind, for tests.
    const ImageList& Images() const { return m_images; }
    // The top-level entries of the first source folder that the images lie in.
    const SourceEntryList& SourceEntries() const
    {
        static const SourceEntryList kNone;
        return m_cleanups.empty() ? kNone : m_cleanups.front().entries;
    }
    const std::vector<engine::RunWarning>& Warnings() const { return m_warnings; }
    const std::vector<std::pair<std::size_t, std::string>>& HeaderProblems() const { return m_headerProblems; }
    // The longest name the last run's or plan's destination takes.
    const platform::NameLimit& NameLimit() const { return m_nameLimit; }

private:
    // Everything before the first transfer, for Plan and Run alike: the
    // walk, the images an earlier run transferred, every name, and the
    // destinations taken.
    void Prepare(const RunSettings& settings);
    // The images of one source folder (`source`: its own settings), from
    // its DICOMDIR or by a scan, as the source mode asks.
    engine::WalkResult WalkSource(const RunSettings& source, const engine::DestinationNames& destination) const;
    // Joins what the walk of the next source folder found to the run's lists.
    void AddSource(const RunSettings& source, engine::WalkResult walked);
    // How many images Prepare found, and what the run would do with them.
    engine::RunCount CountImages() const;
    // The digests of the images from archives whose names are taken in the
    // destination, which tell whether an earlier run copied them there.
    void DigestTakenArchiveImages(const engine::DestinationNames& destination);
    // With the suffix collision policy: gives each image whose name another
    // image of the run, or a file in the destination, would share, the
    // suffix its identity makes, by `rule`.
    void SuffixTakenNames(const engine::DestinationNames& destination, const engine::NamingRule& rule);
    // Notes each record whose destination is taken by an earlier record or
    // by an entry of `destination`, and the first such clash.
    void FindClashes(const engine::DestinationNames& destination);
    // The plan of what Prepare found.
    engine::RunPlan MakePlan() const;

    RunSettings m_settings;
    // What the walk returned.
    ImageList m_images;
    // What the delete-source option removes, per source folder.
    engine::SourceCleanupList m_cleanups;
    std::vector<engine::RunWarning> m_warnings;
    std::vector<std::pair<std::size_t, std::string>> m_headerProblems;
    // The longest name the destination takes.
    platform::NameLimit m_nameLimit;
    // What Prepare found in the way: the records whose destination is taken
    // (ascending), and the first of them with its cause.
    std::vector<std::size_t> m_taken;
    std::optional<engine::Clash> m_firstClash;
    // Images whose identity another file holds with other data.
    std::vector<engine::IdentityConflict> m_conflicts;
    // What the walks counted: listed, found by scan, unreadable, not listed.
    engine::RunCount m_count;
    // Why a source cannot be read at all.
    std::optional<std::string> m_refusal;
    // The digests of images read from archives, by source path.
    engine::DigestsByPath m_digests;
    // The suffixes that tell apart images whose names were taken.
    engine::NameSuffixes m_suffixes;
    // The names come from a pattern of the user's.
    bool m_byPattern = false;
    // What stands for each patient, with a patient token.
    engine::PatientTokens m_tokens;
};
