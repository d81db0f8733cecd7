// SPDX-License-Identifier: BSD-3-Clause
#include "NamingHeader.h"
#include "AttributeValues.h"
#include "CharacterSet.h"
#include "ExplicitVr.h"
#include "FastReaders.h"
#include "ToolkitErrors.h"
#include "TopLevelElements.h"

#include "platform/FileServices.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace engine {

namespace {

// Values longer than this (above all the pixel data) are left on disk.
constexpr Uint32 kMaxReadLength = 4096;

// Every attribute a name is made of comes before this tag.
const DcmTagKey kFirstTagAfterNaming(0x0020, 0x0014);

std::uint32_t TagNumber(const DcmTagKey& tag)
{
    return explicitvr::TagNumber(tag.getGroup(), tag.getElement());
}

// The elements a name is read from, and the image's identity, in tag order.
const DcmTagKey kNamingKeys[] = {DCM_SpecificCharacterSet, DCM_SOPInstanceUID, DCM_SeriesDate,   DCM_Modality,
                                 DCM_StudyDescription,     DCM_PatientName,    DCM_SeriesNumber, DCM_InstanceNumber};

// What a scan adds: the identity of the image and of its patient, study and
// series, by which the images are put in a file set's order.
const DcmTagKey kIdentityKeys[] = {DCM_SOPClassUID, DCM_StudyDate,        DCM_StudyTime,
                                   DCM_PatientID,   DCM_StudyInstanceUID, DCM_SeriesInstanceUID};

std::vector<std::uint32_t> SortedTagNumbers(bool withIdentity, const std::vector<std::uint32_t>& extra)
{
    std::vector<std::uint32_t> numbers = extra;
    for (const DcmTagKey& tag : kNamingKeys)
        numbers.push_back(TagNumber(tag));
    if (withIdentity)
        for (const DcmTagKey& tag : kIdentityKeys)
            numbers.push_back(TagNumber(tag));
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

DcmTagKey KeyOf(std::uint32_t tag)
{
    return DcmTagKey(static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xffff));
}

bool HasNamingAttributes(DcmItem& dataset, bool withDate)
{
    for (const DcmTagKey& tag :
         {DCM_PatientName, DCM_Modality, DCM_StudyDescription, DCM_SeriesNumber, DCM_InstanceNumber})
        if (!dataset.tagExists(tag))
            return false;
    return !withDate || dataset.tagExists(DCM_SeriesDate);
}

// How much of a file is read at once for its header. The attributes a name
// needs end within the first few KiB even of images with large vendor blocks,
// and one read of this size costs a disk no more than one of 4 KiB.
constexpr std::size_t kHeaderBlock = std::size_t(16) << 10;

// The data set of the file at `path`, parsed whole; whatever could be parsed
// of a damaged file.
std::unique_ptr<DcmDataset> LoadWholeDataset(const std::string& path)
{
    DcmFileFormat file;
    file.loadFile(OFFilename(path.c_str(), OFTrue), EXS_Unknown, EGL_noChange, kMaxReadLength, ERM_autoDetect);
    return std::unique_ptr<DcmDataset>(file.getAndRemoveDataset());
}

// The data set of a whole file held in `bytes`, parsed as LoadWholeDataset
// parses a file on disk.
std::unique_ptr<DcmDataset> ParseWholeFile(const std::string& bytes)
{
    const std::size_t usable = bytes.size() & ~std::size_t(1);
    DcmInputBufferStream stream;
    if (usable > 0)
        stream.setBuffer(bytes.data(), static_cast<offile_off_t>(usable));
    stream.setEos();
    DcmFileFormat file;
    file.transferInit();
    (void)file.read(stream, EXS_Unknown, EGL_noChange, kMaxReadLength);
    file.transferEnd();
    stream.releaseBuffer();
    return std::unique_ptr<DcmDataset>(file.getAndRemoveDataset());
}

// How far a parse of a file's first bytes speaks for the file.
enum class Extent
{
    Partial,    // the bytes ended first: not the file's parse
    UpToNaming, // the file's parse up to its first element at or after kFirstTagAfterNaming
    Whole,      // the file's whole parse: up to damage that a whole parse stops at too
};

struct HeaderStart
{
    std::unique_ptr<DcmDataset> dataset;
    Extent extent = Extent::Partial;
};

// Parses `bytes`, a file's first bytes, from memory up to (not including)
// its first element at or after kFirstTagAfterNaming.
HeaderStart ParseFileStart(const std::string& bytes, std::uint32_t stopTag)
{
    // The toolkit's buffer stream takes an even length; a last odd byte
    // cannot complete an element anyway.
    const std::size_t usable = bytes.size() & ~std::size_t(1);
    DcmInputBufferStream stream;
    if (usable > 0)
        stream.setBuffer(bytes.data(), static_cast<offile_off_t>(usable));
    // The bytes are not marked as the end of the file, even when they hold
    // all of it: where they run out, the toolkit suspends, as it does for
    // data still arriving over a network, instead of finding the file cut
    // short and saying so. Whatever is cut short is then read from the file.
    DcmFileFormat file;
    file.transferInit();
    const OFCondition status = file.readUntilTag(stream, EXS_Unknown, EGL_noChange, kMaxReadLength, KeyOf(stopTag));
    file.transferEnd();
    stream.releaseBuffer();
    HeaderStart start;
    start.dataset.reset(file.getAndRemoveDataset());
    if (status.good())
        start.extent = Extent::UpToNaming;
    else if (status != EC_StreamNotifyClient)
        start.extent = Extent::Whole; // damage before the bytes ran out
    return start;
}

// Parses `bytes`, a whole data set in Explicit VR Little Endian, from memory;
// null when the toolkit finds fault with it.
std::unique_ptr<DcmDataset> ParseDataSet(const std::string& bytes)
{
    auto dataset = std::make_unique<DcmDataset>();
    DcmInputBufferStream stream;
    if (!bytes.empty())
        stream.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
    stream.setEos();
    dataset->transferInit();
    const OFCondition status = dataset->read(stream, EXS_LittleEndianExplicit, EGL_noChange, kMaxReadLength);
    dataset->transferEnd();
    stream.releaseBuffer();
    if (status.bad())
        return nullptr;
    return dataset;
}

// The data set in `bytes`, the first bytes of a file (`wholeFile`: all of
// it), up to (not including) its first element at or after
// kFirstTagAfterNaming, as the toolkit parses the file itself; where the
// start is plain enough, only the naming attributes (`withIdentity`: and
// the identity ones) are picked out and parsed.
HeaderStart ParseHeaderStart(const std::string& bytes, bool wholeFile, const HeaderFields& fields, bool withIdentity)
{
    if (bytes.empty())
        return HeaderStart();
    {
        // A fault this parse meets shows again in the file's own parse,
        // which tells it for the image.
        const ToolkitErrorScope toldLater;
        if (const auto naming = KeepTopLevelElements(
                bytes, wholeFile, withIdentity ? fields.keptWithIdentity : fields.kept, fields.stopTag))
            if (auto dataset = ParseDataSet(*naming))
                return HeaderStart{std::move(dataset), Extent::UpToNaming};
    }
    return ParseFileStart(bytes, fields.stopTag);
}

// The Media Storage SOP Class UID of a DICOMDIR.
constexpr std::string_view kDicomDirClass = "1.2.840.10008.1.3.10";

// What the first bytes of a file say it is, before any parse.
FileStartKind KindOfStart(const std::string& bytes)
{
    constexpr std::size_t kPreamble = 128;
    if (bytes.size() >= kPreamble + 4 && bytes.compare(kPreamble, 4, "DICM") == 0) {
        // The file meta group names the class of a DICOMDIR near its start.
        const std::size_t metaEnd = std::min<std::size_t>(bytes.size(), 1024);
        const std::string_view meta(bytes.data(), metaEnd);
        return meta.find(kDicomDirClass) != std::string_view::npos ? FileStartKind::DicomDir : FileStartKind::Part10;
    }
    // Without a preamble: a data set whose first element is in group 0008,
    // little endian, as such files are written.
    if (bytes.size() >= 8 && bytes[0] == 0x08 && bytes[1] == 0x00)
        return FileStartKind::BareDataSet;
    return FileStartKind::NotDicom;
}

// Whether the rest of the file could change what a name reads from a parse
// that ended before it: an attribute still missing, such as one written out
// of tag order; or text that is not plain ASCII with no character set
// declared yet, which a Specific Character Set written out of tag order
// would make read otherwise.
bool RestOfFileMatters(DcmDataset& dataset, bool withDate)
{
    if (!HasNamingAttributes(dataset, withDate))
        return true;
    if (dataset.tagExists(DCM_SpecificCharacterSet))
        return false;
    for (const DcmTagKey& tag : {DCM_PatientName, DCM_Modality, DCM_StudyDescription}) {
        OFString value;
        if (dataset.findAndGetOFStringArray(tag, value, OFFalse).good() &&
            !CharacterSetConverter::IsPlainAscii(std::string(value.c_str(), value.length())))
            return true;
    }
    return false;
}

// Naming attributes stored as UN, read with their own value representations.
void DecodeNamingAttributes(DcmDataset& dataset, const HeaderFields& fields)
{
    // One pass over the elements, which stand in tag order, up to the last
    // kept attribute; most files have none stored as UN.
    std::vector<DcmTagKey> unknown;
    const std::uint32_t last = fields.kept.back();
    for (DcmObject* element = dataset.nextInContainer(nullptr); element; element = dataset.nextInContainer(element)) {
        const DcmTagKey tag = element->getTag();
        const std::uint32_t number = TagNumber(tag);
        if (number > last)
            break;
        if (element->ident() == EVR_UN && std::binary_search(fields.kept.begin(), fields.kept.end(), number))
            unknown.push_back(tag);
    }
    for (const DcmTagKey& tag : unknown)
        attributevalues::DecodeUnknownRepresentation(dataset, tag);
}

} // namespace

HeaderFields HeaderFields::Complete(bool seriesDate, std::vector<std::uint32_t> extra)
{
    HeaderFields fields;
    fields.seriesDate = seriesDate;
    fields.kept = SortedTagNumbers(false, extra);
    fields.keptWithIdentity = SortedTagNumbers(true, extra);
    // Parsing stops after the last attribute asked for, and never before
    // the default name's end.
    fields.stopTag = std::max(TagNumber(kFirstTagAfterNaming), fields.keptWithIdentity.back() + 1);
    fields.extra = std::move(extra);
    return fields;
}

std::unique_ptr<DcmDataset> NamingHeaderReader::Read(const std::string& path, const HeaderFields& fields,
                                                     bool& readWhole)
{
    readWhole = false;
    if (fastreaders::Enabled() && platform::ReadFileStart(path, kHeaderBlock, m_fileStart))
        readWhole = m_fileStart.size() < kHeaderBlock;
    else
        m_fileStart.clear();
    return ParseRead(fields, readWhole, false, [&] { return LoadWholeDataset(path); });
}

std::unique_ptr<DcmDataset> NamingHeaderReader::ReadIfDicom(const std::string& path, const HeaderFields& fields,
                                                            bool& readWhole, FileStartKind& kind)
{
    readWhole = false;
    // Whether it is DICOM is told by its first bytes, which are read in any
    // case: a file that is not is never read further.
    if (!platform::ReadFileStart(path, kHeaderBlock, m_fileStart)) {
        kind = FileStartKind::Unreadable;
        return nullptr;
    }
    readWhole = m_fileStart.size() < kHeaderBlock;
    kind = KindOfStart(m_fileStart);
    if (kind == FileStartKind::NotDicom || kind == FileStartKind::DicomDir)
        return nullptr;
    if (!fastreaders::Enabled())
        m_fileStart.clear();
    std::unique_ptr<DcmDataset> dataset = ParseRead(fields, readWhole, true, [&] { return LoadWholeDataset(path); });
    return KeepIfImage(std::move(dataset), kind);
}

std::unique_ptr<DcmDataset> NamingHeaderReader::ParseIfDicom(std::string start, bool wholeFile,
                                                             const HeaderFields& fields, FileStartKind& kind,
                                                             const std::function<bool(std::string&)>& readRest)
{
    kind = KindOfStart(start);
    if (kind == FileStartKind::NotDicom || kind == FileStartKind::DicomDir)
        return nullptr;
    m_fileStart = fastreaders::Enabled() ? start : std::string();
    std::string whole = std::move(start);
    std::unique_ptr<DcmDataset> dataset = ParseRead(fields, wholeFile, true, [&]() -> std::unique_ptr<DcmDataset> {
        if (!wholeFile && !readRest(whole))
            return nullptr;
        return ParseWholeFile(whole);
    });
    return KeepIfImage(std::move(dataset), kind);
}

std::size_t NamingHeaderReader::HeadBytes()
{
    return kHeaderBlock;
}

std::unique_ptr<DcmDataset> NamingHeaderReader::KeepIfImage(std::unique_ptr<DcmDataset> dataset, FileStartKind& kind)
{
    // A bare data set is an image only by what it holds.
    if (kind == FileStartKind::BareDataSet && (!dataset || !dataset->tagExistsWithValue(DCM_SOPClassUID) ||
                                               !dataset->tagExistsWithValue(DCM_SOPInstanceUID))) {
        kind = FileStartKind::NotDicom;
        return nullptr;
    }
    return dataset;
}

std::unique_ptr<DcmDataset> NamingHeaderReader::ParseRead(const HeaderFields& fields, bool readWhole, bool withIdentity,
                                                          const std::function<std::unique_ptr<DcmDataset>()>& loadWhole)
{
    // Most of a header (private blocks above all) follows the attributes a
    // name needs: parsing ends before it, from one read of the file's start.
    // A header whose rest could still change the name is read whole.
    std::unique_ptr<DcmDataset> dataset;
    if (!m_fileStart.empty()) {
        HeaderStart start = ParseHeaderStart(m_fileStart, readWhole, fields, withIdentity);
        if (start.dataset && start.extent != Extent::Partial) {
            DecodeNamingAttributes(*start.dataset, fields);
            if (start.extent == Extent::Whole || !RestOfFileMatters(*start.dataset, fields.seriesDate))
                dataset = std::move(start.dataset);
        }
    }
    if (!dataset) {
        dataset = loadWhole();
        if (dataset)
            DecodeNamingAttributes(*dataset, fields);
    }
    return dataset;
}

// Headers are read by several threads at once, however many cores there
// are: on a cold cache each read waits for the medium, and the waits overlap,
// as the device serves several requests at once and the kernel orders them.
// A dry run of 5,000 images on two cores took 0.75, 0.53, 0.38 and 0.31 s
// with 1, 2, 4 and 8 threads. With a warm cache the threads only share the
// parsing, which costs little, and 8 cost no more than 2. Beyond 8 the gain
// flattens, while each thread reserves a large stack.
std::size_t HeaderThreadCount(std::size_t images)
{
    constexpr std::size_t kMaxHeaderThreads = 8;
    return std::max<std::size_t>(1, std::min(kMaxHeaderThreads, images));
}

} // namespace engine
