// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "CharacterSet.h"
#include "DicomDirRecords.h"
#include "ImageRecord.h"
#include "NamingHeader.h"
#include "PathResolve.h"

#include "engine/RunFeedback.h"
#include "engine/RunSettings.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class DcmDirectoryRecord;
class DcmItem;

// The walk of a run: reads the DICOMDIR of the run's settings and, for each
// image it names, the image's header, appending a record per image and the
// top-level source entries to the job's lists. It owns only what walking
// needs (the resolver's caches, the index of listed entries) and what it went
// on past, kept until the next walk.
class DicomDirWalk
{
public:
    DicomDirWalk(const RunSettings& settings, ImageList& images, SourceEntryList& sourceEntries);
    DicomDirWalk(const DicomDirWalk&) = delete;
    DicomDirWalk& operator=(const DicomDirWalk&) = delete;

    // Lists the images of the run's DICOMDIR and reads their headers.
    void WalkDicomDir();

    // Forgets the last walk: caches, index, warnings, header problems.
    void Clear();

    // What the last walk went on past, for the user to know.
    const std::vector<RunWarning>& Warnings() const { return m_warnings; }
    // The images of the last walk whose header the toolkit could not read
    // without an error: the index of the image and the toolkit's message.
    const std::vector<std::pair<std::size_t, std::string>>& HeaderProblems() const { return m_headerProblems; }

    // Replaces, in place, each character that cannot stand in a file name by "_".
    static void CleanNameComponent(std::string& text);

    // The warning for an image whose header could not be read whole.
    static std::string HeaderProblemText(const std::string& sourcePath, const std::string& toolkitMessage);

private:
    // Makes the records of `fileIds`, in their order, several at a time.
    // Frees `tree` (the toolkit's record tree, if one was built) meanwhile.
    void AddImages(FileIdList& fileIds, std::unique_ptr<DcmDirectoryRecord> tree);
    // Finds the file of `image`, made from `fileId`, and reads its header.
    // False when the record is to be skipped. Changes nothing but the
    // resolver's caches, `fileId` and `image`; the reader and the converter
    // belong to the calling thread.
    bool LookAtImage(std::string& fileId, CImageRecord& image, NamingHeaderReader& headers,
                     CharacterSetConverter& characterSets);
    // Gives each record whose source is missing the identity its DICOMDIR
    // record names, by which the file may be found where it went.
    void AttachInstanceUids(std::vector<std::unique_ptr<CImageRecord>>& records) const;
    // Adds a top-level entry of the source folder, unless already listed.
    void AddSourceEntry(std::string entry);

    const RunSettings& m_settings;
    ImageList& m_images;
    SourceEntryList& m_sourceEntries;

    // Mirrors m_sourceEntries, so that a run with many top-level entries
    // does not search the list per image.
    std::unordered_set<std::string> m_sourceEntrySet;
    fileset::PathResolver m_resolver;
    std::vector<RunWarning> m_warnings;
    std::vector<std::pair<std::size_t, std::string>> m_headerProblems;
};
