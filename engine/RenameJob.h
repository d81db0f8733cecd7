// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "CharacterSet.h"
#include "DicomDirRecords.h"
#include "ImageRecord.h"
#include "RunFeedback.h"
#include "RunSettings.h"

#include "PathResolve.h"

#include "platform/FileSystemInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class DcmDirectoryRecord;
class DcmItem;

namespace platform {
class DurableTransfers;
}

// How the transfer step of the last run ended.
enum class TransferOutcome
{
    Completed, // every record was transferred
    Stopped,   // a file could not be transferred; later records were left alone
    Empty,     // the DICOMDIR named no image: nothing was transferred or removed
};

// The run engine: reads a DICOMDIR, names every referenced image and copies
// or moves it into the destination folder. One job serves any number of runs,
// one after the other; each run starts from empty lists.
class CRenameJob
{
public:
    CRenameJob() = default;
    ~CRenameJob();
    CRenameJob(const CRenameJob&) = delete;
    CRenameJob& operator=(const CRenameJob&) = delete;

    // One whole run: walk, survey, transfer, removal. Reports only through `feedback`.
    void Run(const RunSettings& settings, RunFeedback& feedback);

    // The first steps of a run without touching the disk: walk, survey, and
    // a destination path for every record, exactly as Run would name them.
    void Plan(const RunSettings& settings);

    // Frees every record, series entry and source entry of the last run.
    void ClearLists();

    // What the last run or plan left behind, for front ends and tests.
    const std::vector<std::unique_ptr<CImageRecord>>& Images() const { return m_images; }
    const std::vector<std::unique_ptr<SeriesMax>>& SeriesMaxima() const { return m_seriesMax; }
    const std::vector<std::unique_ptr<std::string>>& SourceEntries() const { return m_sourceEntries; }
    std::int32_t MaxSeries() const { return m_maxSeries; }
    const std::vector<RunWarning>& Warnings() const { return m_warnings; }
    TransferOutcome LastTransferOutcome() const { return m_transferOutcome; }
    // The images of the last run or plan whose header the toolkit could not
    // read without an error: the index of the image and the toolkit's message.
    const std::vector<std::pair<std::size_t, std::string>>& HeaderProblems() const { return m_headerProblems; }
    // The longest name the last run's or plan's destination takes.
    const platform::NameLimit& NameLimit() const { return m_nameLimit; }
    bool LastRemovalFailed() const { return m_removalFailed; }

    // Replaces, in place, each character that cannot stand in a file name by "_".
    static void CleanNameComponent(std::string& text);

    // Decimal text of `value`, with zeros in front while it is shorter than `reference`'s.
    static std::string PadNumber(std::int32_t value, std::int32_t reference);

    // Whether a run of `settings` moves the files (else it copies them): with
    // the delete-source option, or when the destination is the source folder,
    // spelt alike or not.
    static bool MovesFiles(const RunSettings& settings);

    // The warning for an image whose header could not be read whole.
    static std::string HeaderProblemText(const std::string& sourcePath, const std::string& toolkitMessage);

private:
    // DICOMDIR walk and attribute extraction.
    // Lists the images of the run's DICOMDIR and reads their headers.
    void WalkDicomDir();
    // Makes the records of `fileIds`, in their order, several at a time.
    // Frees `tree` (the toolkit's record tree, if one was built) meanwhile.
    void AddImages(FileIdList& fileIds, std::unique_ptr<DcmDirectoryRecord> tree);
    // Finds the file of `image`, made from `fileId`, and reads its header.
    // False when the record is to be skipped. Changes nothing but the
    // resolver's caches, `fileId` and `image`; the converter belongs to the
    // calling thread.
    bool LookAtImage(std::string& fileId, CImageRecord& image, CharacterSetConverter& characterSets);
    // Adds a top-level entry of the source folder, unless already listed.
    void AddSourceEntry(std::string entry);
    void ReadImageAttributes(DcmItem& dataset, CImageRecord& image, CharacterSetConverter& characterSets) const;

    // Output naming.
    void CollectSeriesMax();
    void UpdateSeriesMax(std::int32_t seriesNumber, std::int32_t instanceNumber);
    std::int32_t LookupMaxInstance(std::int32_t seriesNumber) const;
    void BuildDestination(CImageRecord& record);

    // File transfer and source removal.
    bool IsMoveMode() const;
    // Whether an image before the one at `index` was given its name.
    bool NameTakenEarlier(std::size_t index) const;
    // Which image of the run could not be transferred, and why (the system's
    // last error), for the user to act on.
    std::string FailureDetails(std::size_t index, const RunFeedback& feedback) const;
    TransferOutcome TransferFiles(RunFeedback& feedback);
    // Names the copies waiting in `transfers`; when one cannot be, shows the
    // error for its image and returns false. `last` is the last record given
    // a destination so far.
    bool CommitTransfers(platform::DurableTransfers& transfers, std::size_t last, RunFeedback& feedback);
    void RemoveSources(RunFeedback& feedback);

    void StartRun(const RunSettings& settings);

    RunSettings m_settings;
    std::vector<std::unique_ptr<CImageRecord>> m_images;
    std::vector<std::unique_ptr<SeriesMax>> m_seriesMax;
    std::vector<std::unique_ptr<std::string>> m_sourceEntries;
    std::int32_t m_maxSeries = 0;

    // Indices over m_seriesMax and m_sourceEntries, so that a run with many
    // series or many top-level entries does not search a list per image.
    std::unordered_map<std::int32_t, std::size_t> m_seriesIndex;
    std::unordered_set<std::string> m_sourceEntrySet;

    fileset::PathResolver m_resolver;

    std::vector<RunWarning> m_warnings;
    platform::NameLimit m_nameLimit;
    std::vector<std::pair<std::size_t, std::string>> m_headerProblems;

    TransferOutcome m_transferOutcome = TransferOutcome::Completed;
    bool m_removalFailed = false;
};
