// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "header/NamingHeader.h"

#include "DicomDirRecords.h"
#include "ImageRecord.h"
#include "ImageSource.h"
#include "PathResolve.h"
#include "header/CharacterSet.h"
#include "header/NamingHeader.h"

#include "engine/RunSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class DcmDirectoryRecord;
class DcmItem;

namespace engine {

// The images a DICOMDIR names, each with its header read.
class DicomDirSource final : public ImageSource
{
public:
    WalkResult Walk(const RunSettings& settings) const override;
};

// One walk of a DICOMDIR: reads the DICOMDIR of the settings and, for each
// image it names, the image's header, appending a record per image and the
// top-level source entries to the result it builds. It owns only what
// walking needs (the resolver's caches, the index of listed entries).
class DicomDirWalk
{
public:
    explicit DicomDirWalk(const RunSettings& settings);
    DicomDirWalk(const DicomDirWalk&) = delete;
    DicomDirWalk& operator=(const DicomDirWalk&) = delete;

    // Lists the images of the DICOMDIR and reads their headers.
    WalkResult WalkDicomDir() &&;

private:
    // Makes the records of `fileIds`, in their order, several at a time.
    // Frees `tree` (the toolkit's record tree, if one was built) meanwhile.
    void AddImages(FileIdList& fileIds, std::unique_ptr<DcmDirectoryRecord> tree);
    // Finds the file of `image`, made from `fileId`, and reads its header.
    // False when the record is to be skipped. Changes nothing but the
    // resolver's caches, `fileId` and `image`; the reader and the converter
    // belong to the calling thread.
    // `fileUid`, when given, receives the file's own SOP Instance UID.
    bool LookAtImage(std::string& fileId, CImageRecord& image, NamingHeaderReader& headers,
                     CharacterSetConverter& characterSets, std::string* fileUid);
    // The Referenced SOP Instance UID in File of each of the DICOMDIR's
    // `recordCount` image records; none when the DICOMDIR changed meanwhile.
    std::optional<FileIdList> RecordInstanceUids(std::size_t recordCount) const;
    // Gives each record whose source is missing the identity its DICOMDIR
    // record names, by which the file may be found where it went; with the
    // check of the DICOMDIR, warns of each record whose identity is not its
    // file's (`fileUids`, by record).
    void AttachInstanceUids(ImageList& records, const std::vector<std::string>& fileUids);
    // Warns of each DICOM file in the folder that `records` do not name.
    void FindUnlisted(const ImageList& records);
    // Adds a top-level entry of the source folder, unless already listed.
    void AddSourceEntry(std::string entry);

    const RunSettings& m_settings;
    const HeaderFields m_fields; // what each header is read for
    WalkResult m_result;

    // Mirrors the result's source entries, so that a run with many
    // top-level entries does not search the list per image.
    std::unordered_set<std::string> m_sourceEntrySet;
    fileset::PathResolver m_resolver;
};

} // namespace engine
