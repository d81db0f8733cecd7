// SPDX-License-Identifier: BSD-3-Clause
#include "NamingHeader.h"
#include "ExplicitVr.h"
#include "TopLevelElements.h"

#include "platform/FileServices.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

#include <cstdint>
#include <vector>

namespace {

// Values longer than this (above all the pixel data) are left on disk.
constexpr Uint32 kMaxReadLength = 4096;

// Every attribute a name is made of comes before this tag.
const DcmTagKey kFirstTagAfterNaming(0x0020, 0x0014);

std::uint32_t TagNumber(const DcmTagKey& tag)
{
    return explicitvr::TagNumber(tag.getGroup(), tag.getElement());
}

// The elements a name is read from.
const std::vector<std::uint32_t>& NamingTags()
{
    static const std::vector<std::uint32_t> tags = {
        TagNumber(DCM_SpecificCharacterSet), TagNumber(DCM_SeriesDate),  TagNumber(DCM_Modality),
        TagNumber(DCM_StudyDescription),     TagNumber(DCM_PatientName), TagNumber(DCM_SeriesNumber),
        TagNumber(DCM_InstanceNumber)};
    return tags;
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

// Parses `bytes`, a file's first bytes, from memory up to (not including)
// its first element at or after kFirstTagAfterNaming. Sets `complete` when
// the parse ended there, or at the end of bytes that hold the whole file.
std::unique_ptr<DcmDataset> ParseFileStart(const std::string& bytes, bool wholeFile, bool& complete)
{
    // The toolkit's buffer stream takes an even length; a last odd byte
    // cannot complete an element anyway.
    const std::size_t usable = bytes.size() & ~std::size_t(1);
    DcmInputBufferStream stream;
    if (usable > 0)
        stream.setBuffer(bytes.data(), static_cast<offile_off_t>(usable));
    stream.setEos();
    DcmFileFormat file;
    file.transferInit();
    const OFCondition status =
        file.readUntilTag(stream, EXS_Unknown, EGL_noChange, kMaxReadLength, kFirstTagAfterNaming);
    file.transferEnd();
    // Bytes left after a good parse mean it ended at that element; none
    // left, it may have ended only because the block did.
    complete = (status.good() && !stream.eos()) || (wholeFile && usable == bytes.size());
    stream.releaseBuffer();
    return std::unique_ptr<DcmDataset>(file.getAndRemoveDataset());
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

// The data set in the first bytes of the file at `path`, up to (not
// including) its first element at or after kFirstTagAfterNaming, as the
// toolkit parses the file itself; where the start is plain enough, only the
// naming attributes are picked out and parsed. Null when those bytes end
// before that element and more of the file follows: the parse is then not
// the file's.
std::unique_ptr<DcmDataset> ParseHeaderStart(const std::string& path, bool& wholeFile)
{
    // One buffer per thread for all the heads it reads.
    thread_local std::string bytes;
    wholeFile = false;
    if (!platform::ReadFileStart(path, kHeaderBlock, bytes) || bytes.empty())
        return nullptr;
    wholeFile = bytes.size() < kHeaderBlock;
    bool complete = false;
    if (const auto naming = KeepTopLevelElements(bytes, wholeFile, NamingTags(), TagNumber(kFirstTagAfterNaming)))
        if (auto dataset = ParseDataSet(*naming))
            return dataset;
    std::unique_ptr<DcmDataset> dataset = ParseFileStart(bytes, wholeFile, complete);
    return complete ? std::move(dataset) : nullptr;
}

} // namespace

std::unique_ptr<DcmDataset> ReadNamingHeader(const std::string& path, bool withDate, bool& readWhole)
{
    // Most of a header (private blocks above all) follows the attributes a
    // name needs: parsing ends before it, from one read of the file's start.
    // A header that still lacks one of them, such as one written out of tag
    // order, is read whole.
    std::unique_ptr<DcmDataset> dataset = ParseHeaderStart(path, readWhole);
    if (!dataset || !HasNamingAttributes(*dataset, withDate))
        dataset = LoadWholeDataset(path);
    return dataset;
}
