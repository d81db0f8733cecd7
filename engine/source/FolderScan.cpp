// SPDX-License-Identifier: BSD-3-Clause
// Finding a folder's images without its DICOMDIR.
#include "FolderScan.h"
#include "naming/NamingChoice.h"
#include "DicomDirTree.h"
#include "header/AttributeValues.h"
#include "header/CharacterSet.h"
#include "header/ImageValues.h"
#include "header/NamingHeader.h"
#include "header/ToolkitErrors.h"

#include "platform/FileServices.h"
#include "platform/LargeStackThreads.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>
#include <utility>

namespace engine {

namespace {

// A DICOMDIR as a disc or a copy of one may show it.
bool IsDicomDirName(const std::string& name)
{
    std::string upper = name;
    // Strips the version suffix that ISO 9660 discs add, so "DICOMDIR;1" is compared as
    // "DICOMDIR". A name that is only ";1" stays as it is.
    if (upper.size() > 2 && upper.compare(upper.size() - 2, 2, ";1") == 0)
        upper.resize(upper.size() - 2);
    // Folds ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 names,
    // pass unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper == "DICOMDIR";
}

// Whether the symbolic link at `path` leads to something inside `root`
// (both as the system resolves them).
bool LeadsInside(const std::string& path, const std::filesystem::path& root)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::u8path(path), error);
    // A link that cannot be resolved counts as leading outside, so the scan warns of it instead of
    // dropping it silently.
    if (error)
        return false;
    // Compares whole path components, not characters: with root /a/b, the target /a/bc differs at
    // its second name and is outside, though the text /a/b is a prefix of it. The root itself
    // counts as inside.
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end();
}

// Gives all values of the element, not just the first, without its padding. A missing element
// gives an empty text, which is what makes it sort first in SetOrderKeys. OFFalse keeps the search
// out of nested sequences, where the same tag may describe something else.
std::string Text(DcmItem& dataset, const DcmTagKey& tag)
{
    OFString value;
    if (dataset.findAndGetOFStringArray(tag, value, OFFalse).bad())
        return std::string();
    return attributevalues::Unpadded(value);
}

} // namespace

bool SetOrderKeys::operator<(const SetOrderKeys& other) const
{
    // A field decides only when all before it are equal. The two numbers compare as integers, so
    // image 2 comes before image 10, which a text comparison would reverse.
    return std::tie(patientId, patientName, studyDate, studyTime, studyUid, seriesNumber, seriesUid, instanceNumber,
                    sourcePath) < std::tie(other.patientId, other.patientName, other.studyDate, other.studyTime,
                                           other.studyUid, other.seriesNumber, other.seriesUid, other.instanceNumber,
                                           other.sourcePath);
}

void TakeScannedHeader(DcmItem& dataset, const HeaderFields& fields, CImageRecord& image, SetOrderKeys& keys,
                       CharacterSetConverter& characterSets)
{
    ReadImageAttributes(dataset, fields, image, characterSets);
    image.m_instanceUid = ReadInstanceUid(dataset);
    keys.patientId = Text(dataset, DCM_PatientID);
    keys.patientName = Text(dataset, DCM_PatientName);
    keys.studyDate = Text(dataset, DCM_StudyDate);
    keys.studyTime = Text(dataset, DCM_StudyTime);
    keys.studyUid = Text(dataset, DCM_StudyInstanceUID);
    // This number and the instance number are copied from the image, so ReadImageAttributes has to
    // run first.
    keys.seriesNumber = image.m_seriesNumber;
    keys.seriesUid = Text(dataset, DCM_SeriesInstanceUID);
    keys.instanceNumber = image.m_instanceNumber;
}

void SortIntoSetOrder(ImageList& images, std::vector<SetOrderKeys>& keys,
                      std::vector<std::pair<std::size_t, std::string>>& headerProblems)
{
    // Sorts indices rather than the images, so that the keys stay in place while they are
    // compared. With keys C, A, B, `order` becomes 1, 2, 0 (which image goes to each place) and
    // `newIndex` its inverse 2, 0, 1 (where each image went); a problem noted for image 0 then
    // moves to index 2.
    std::vector<std::size_t> order(images.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::size_t> newIndex(images.size());
    ImageList sorted;
    sorted.reserve(images.size());
    std::vector<SetOrderKeys> sortedKeys;
    sortedKeys.reserve(keys.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        newIndex[order[at]] = at;
        sorted.push_back(std::move(images[order[at]]));
        sortedKeys.push_back(std::move(keys[order[at]]));
    }
    images = std::move(sorted);
    keys = std::move(sortedKeys);
    for (auto& problem : headerProblems)
        problem.first = newIndex[problem.first];
    // Renumbering may have left the problems out of sequence; this lists them by image again.
    std::sort(headerProblems.begin(), headerProblems.end());
}

std::vector<std::string> ScanCandidates(const RunSettings& settings, std::vector<RunWarning>& warnings)
{
    std::vector<std::string> files;
    std::error_code error;
    // Resolved because LeadsInside compares it with resolved link targets. The paths returned
    // still start with the source folder as the settings write it.
    const std::filesystem::path root =
        std::filesystem::weakly_canonical(std::filesystem::u8path(settings.m_sourceFolder), error);
    // Folders still to list, depth first, each folder's entries in name order.
    std::vector<std::string> folders{settings.m_sourceFolder};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        std::vector<std::string> subfolders;
        for (const platform::FolderEntry& entry : platform::ListFolderEntries(folder)) {
            if (entry.hidden)
                continue;
            std::string path = platform::JoinPath(folder, entry.name);
            switch (entry.kind) {
            case platform::FileKind::Regular:
                // A DICOMDIR is itself a DICOM file, so without this test it would be taken for an
                // image.
                if (!IsDicomDirName(entry.name))
                    files.push_back(std::move(path));
                break;
            case platform::FileKind::Directory:
                // The images going into a folder inside the source are not
                // found again there.
                if (!platform::IsSameFolder(path, settings.m_destFolder))
                    subfolders.push_back(std::move(path));
                break;
            case platform::FileKind::Link:
                // No link is ever added to `folders` or `files`, so a link back to a parent folder
                // cannot make the walk endless.
                if (!LeadsInside(path, root))
                    warnings.push_back(
                        {"Skipped " + path + ": a symbolic link that leads outside the source folder.", std::string()});
                break;
            default: break;
            }
        }
        // The next folder is taken from the back, so the subfolders go in reversed: A and B are
        // pushed as B, A, and everything below A is listed before B.
        folders.insert(folders.end(), subfolders.rbegin(), subfolders.rend());
    }
    return files;
}

std::vector<bool> FindDicomFiles(const std::vector<std::string>& paths)
{
    // Not a vector<bool> yet: that packs several elements into one byte, and tasks writing
    // neighbouring elements would race.
    std::vector<char> isDicom(paths.size(), 0);
    const HeaderFields fields = HeaderFields::Complete(false);
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(paths.size()), kParseStackBytes, [&](std::size_t) {
        NamingHeaderReader headers;
        // The shared counter hands each index to one task only, and a task stuck on a slow file
        // does not hold up the others.
        for (std::size_t index = next++; index < paths.size(); index = next++) {
            const ToolkitErrorScope quiet;
            bool readWhole = false;
            FileStartKind kind = FileStartKind::NotDicom;
            headers.ReadIfDicom(paths[index], fields, readWhole, kind);
            // Only the kind matters here; the data set read is dropped. A file that does not open
            // gives false, just like one that is not DICOM.
            isDicom[index] = kind == FileStartKind::Part10 || kind == FileStartKind::BareDataSet;
        }
    });
    return std::vector<bool>(isDicom.begin(), isDicom.end());
}

WalkResult ScanSource::Walk(const RunSettings& settings) const
{
    WalkResult result;
    result.scanned = true;
    const std::vector<std::string> files = ScanCandidates(settings, result.warnings);

    // As in the DICOMDIR's walk, the headers are read several at once, each
    // task filling its own slot.
    struct Found
    {
        CImageRecord image;
        SetOrderKeys keys;
        FileStartKind kind = FileStartKind::NotDicom;
        std::string problem;
    };
    // Sized before the tasks start and not resized while they run, so the slots need no lock and
    // references to them stay valid.
    std::vector<Found> found(files.size());
    const HeaderFields fields = HeaderFieldsFor(settings);
    NoteToolkitErrorsInScopes();
    std::atomic<std::size_t> next{0};
    platform::RunOnLargeStacks(HeaderThreadCount(files.size()), kParseStackBytes, [&](std::size_t) {
        CharacterSetConverter characterSets;
        NamingHeaderReader headers;
        for (std::size_t index = next++; index < files.size(); index = next++) {
            Found& slot = found[index];
            const ToolkitErrorScope toolkitErrors;
            // Set before the read, because the warning for an unreadable file names this path
            // although no data set came back.
            slot.image.m_sourcePath = files[index];
            const std::unique_ptr<DcmDataset> dataset =
                headers.ReadIfDicom(files[index], fields, slot.image.m_headReadWhole, slot.kind);
            if (!dataset)
                continue;
            TakeScannedHeader(*dataset, fields, slot.image, slot.keys, characterSets);
            slot.keys.sourcePath = files[index];
            // Asked only after TakeScannedHeader, so that errors from taking the values count as
            // well as those from reading the file.
            slot.problem = toolkitErrors.FirstError();
        }
    });

    std::vector<SetOrderKeys> keys;
    keys.reserve(found.size());
    result.images.reserve(found.size());
    // Runs on one thread in the order of `files`, so the result does not depend on which task
    // finished first.
    for (Found& slot : found) {
        if (slot.kind == FileStartKind::Unreadable) {
            ++result.unreadable;
            result.warnings.push_back(
                {"Could not read " + slot.image.m_sourcePath + ": " + "the file does not open for reading.",
                 std::string()});
        }
        if (slot.kind != FileStartKind::Part10 && slot.kind != FileStartKind::BareDataSet)
            continue;
        // The size before the push is the index this image is about to get. It differs from the
        // slot's index once a file has been passed over: if slot 5 holds the third image kept, its
        // problem is noted under 2.
        if (!slot.problem.empty())
            result.headerProblems.emplace_back(result.images.size(), std::move(slot.problem));
        result.images.push_back(std::move(slot.image));
        keys.push_back(std::move(slot.keys));
    }
    // Comes last, since it renumbers the problems from the order in which the images were added.
    SortIntoSetOrder(result.images, keys, result.headerProblems);
    return result;
}

} // namespace engine
