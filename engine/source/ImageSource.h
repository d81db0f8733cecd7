// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ImageRecord.h"
#include "transfer/ImageContents.h"

#include "engine/RunFeedback.h"
#include "engine/RunSettings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// What the first step of a run found: the images and what it went on past.
struct WalkResult
{
    ImageList images;              // one record per image, in the order the run takes them
    SourceEntryList sourceEntries; // the top-level entries of the source folder the images lie in, each once
    std::vector<RunWarning> warnings;
    // The images whose header the toolkit could not read without an error:
    // the index of the image and the toolkit's message.
    std::vector<std::pair<std::size_t, std::string>> headerProblems;

    // Found by a scan of the folder, which no DICOMDIR describes: after a
    // move, only the folders the images leave empty are removed.
    bool scanned = false;
    // Files the walk could not read at all, and so could not tell DICOM.
    std::size_t unreadable = 0;
    // DICOM files in the folder that the DICOMDIR does not list; known only
    // when the DICOMDIR was compared with the folder.
    std::optional<std::size_t> notListed;

    // Read from a disc image or a zip: only copies come out of it, made by
    // another pass over the archive.
    bool archive = false;
    // The digests of the images read from an archive, where the run will
    // compare them with other files (with the skip-identical option).
    DigestsByPath digests;
    // Why the source cannot be taken at all (an archive that cannot be read,
    // or that leads outside itself); the run does not start.
    std::optional<std::string> refused;
};

// Where the images of a run come from. A run takes them from one source and
// names and transfers them alike, whichever it is.
class ImageSource
{
public:
    virtual ~ImageSource() = default;

    // The images of the file set that `settings` name, with their headers read.
    virtual WalkResult Walk(const RunSettings& settings) const = 0;

    // The warning for an image whose header could not be read whole.
    static std::string HeaderProblemText(const std::string& sourcePath, const std::string& toolkitMessage);
};

} // namespace engine
