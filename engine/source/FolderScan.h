// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "header/NamingHeader.h"

#include "ImageRecord.h"
#include "ImageSource.h"
#include "header/CharacterSet.h"

#include "engine/RunFeedback.h"
#include "engine/RunSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class DcmItem;

namespace engine {

// The images of a folder found without its DICOMDIR: every DICOM file in
// its tree, in the order a DICOMDIR would list them (see SetOrderKeys).
class ScanSource final : public ImageSource
{
public:
    WalkResult Walk(const RunSettings& settings) const override;
};

// The files a scan of the source folder of `settings` looks at, in a stable
// order (folder by folder, names sorted bytewise): regular files, not
// hidden (a killed run's temporaries are), none named DICOMDIR, none in the
// destination's tree when it lies inside the source. Symbolic links are not
// followed: one that leads outside the source folder gets a warning, one
// inside is found where it leads.
std::vector<std::string> ScanCandidates(const RunSettings& settings, std::vector<RunWarning>& warnings);

// Which of `paths` are DICOM files as a scan takes them, read several at once.
std::vector<bool> FindDicomFiles(const std::vector<std::string>& paths);

// What puts images in a file set's order: patients, then their studies,
// series and images. Patients by Patient ID, then Patient's Name; studies by
// Study Date, Study Time, Study Instance UID; series by Series Number, then
// Series Instance UID; images by Instance Number, then source path. Texts
// compare bytewise, as read; a missing value sorts first.
struct SetOrderKeys
{
    std::string patientId;
    std::string patientName;
    std::string studyDate;
    std::string studyTime;
    std::string studyUid;
    std::int32_t seriesNumber = 0;
    std::string seriesUid;
    std::int32_t instanceNumber = 0;
    std::string sourcePath;

    bool operator<(const SetOrderKeys& other) const;
};

// Takes what a scan needs of an image's header into `image` (its naming
// values and SOP Instance UID) and `keys` (all but the source path).
void TakeScannedHeader(DcmItem& dataset, const HeaderFields& fields, CImageRecord& image, SetOrderKeys& keys,
                       CharacterSetConverter& characterSets);

// Puts `images` and their `keys` (one per image) in the order of the keys;
// `headerProblems` (indices into `images`) follow their images.
void SortIntoSetOrder(ImageList& images, std::vector<SetOrderKeys>& keys,
                      std::vector<std::pair<std::size_t, std::string>>& headerProblems);

} // namespace engine
