// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DcmDataset;

namespace engine {

// What a file's first bytes say it is.
enum class FileStartKind
{
    Part10,      // a preamble and "DICM"
    BareDataSet, // no preamble; the data set starts with an element of group 0008
    DicomDir,    // a Part 10 file of the DICOMDIR's class
    NotDicom,
    Unreadable, // the file could not be opened or read
};

// What a run reads from each header: the attributes of the default name and
// the image's identity always, and what the run's options add. Tags are
// written group << 16 | element.
struct HeaderFields
{
    bool seriesDate = false; // the date option
    // Read into CImageRecord::m_attributeValues, in this order.
    std::vector<std::uint32_t> extra;
    // Made by Complete from the above: what the fast reader keeps, sorted,
    // without and with a scan's identities, and where it stops.
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> keptWithIdentity;
    std::uint32_t stopTag = 0;

    // `seriesDate` and `extra` as given, the rest made from them.
    static HeaderFields Complete(bool seriesDate, std::vector<std::uint32_t> extra = {});
};

// Reads the headers of image files as far as a name needs them, one file
// after another, into one buffer kept for all of them. One per thread.
//
// The buffer is a member, not a thread_local: MinGW-w64's emulated thread
// storage frees such an object before its destructor runs at thread exit,
// and the destructor then frees memory another thread may be using.
class NamingHeaderReader
{
public:
    // The header of the image file at `path`: a data set that holds every
    // naming attribute the file has (Patient's Name, Modality, Study
    // Description, Series and Instance Number, with `withDate` Series Date,
    // and the Specific Character Set they are written in), the SOP
    // Instance UID, and the attributes `fields` adds, each exactly as the
    // toolkit reads it from the whole file, and those stored as UN with the
    // value representation the data dictionary gives them. Whatever could be parsed of a damaged file; null
    // when nothing could. `readWhole` tells whether the first read of the
    // file took in all of it.
    std::unique_ptr<DcmDataset> Read(const std::string& path, const HeaderFields& fields, bool& readWhole);

    // For a scan of a folder: the header of the file at `path` as Read gives
    // it, with the identities of the image and of its patient, study and
    // series (SOP Class and Instance, Patient ID, Study and Series Instance
    // UIDs, Study Date and Time) too, when the file is DICOM: a Part 10 file
    // other than a DICOMDIR, or a bare data set that starts in group 0008
    // and holds a SOP Class and a SOP Instance UID. Null for any other file,
    // which is read no further than its first bytes; `kind` tells which.
    std::unique_ptr<DcmDataset> ReadIfDicom(const std::string& path, const HeaderFields& fields, bool& readWhole,
                                            FileStartKind& kind);

    // As ReadIfDicom, for a file that is not on disk (an entry of an
    // archive): `start` is its first bytes (`wholeFile`: all of it), and
    // `readRest`, asked only when a parse needs the whole file, appends the
    // rest to its argument (false: it could not).
    std::unique_ptr<DcmDataset> ParseIfDicom(std::string start, bool wholeFile, const HeaderFields& fields,
                                             FileStartKind& kind, const std::function<bool(std::string&)>& readRest);

    // How many of a file's first bytes the header read reads at once.
    static std::size_t HeadBytes();

private:
    // The header of a file whose first bytes are in m_fileStart (empty:
    // parsed from the whole file alone), `loadWhole` parsing the whole file
    // where they do not suffice.
    std::unique_ptr<DcmDataset> ParseRead(const HeaderFields& fields, bool readWhole, bool withIdentity,
                                          const std::function<std::unique_ptr<DcmDataset>()>& loadWhole);
    // `dataset`, unless `kind` is a bare data set that holds no image; then
    // null, and `kind` becomes NotDicom.
    static std::unique_ptr<DcmDataset> KeepIfImage(std::unique_ptr<DcmDataset> dataset, FileStartKind& kind);

    std::string m_fileStart; // the first bytes of the file read last
};

// How many threads read the headers of `images` files at once.
std::size_t HeaderThreadCount(std::size_t images);

} // namespace engine
