// SPDX-License-Identifier: BSD-3-Clause
// vantrel-bench-gen: writes a realistic DICOM file set of N images with its
// DICOMDIR, fast enough for 100,000 images.
//
// Image files are written byte by byte (Explicit VR Little Endian with the
// preamble and meta header); the DICOMDIR is laid out in memory first so that
// every record offset is known, then written in one go. Both are valid for
// DCMTK's DcmFileFormat and DcmDicomDir.
//
//   vantrel-bench-gen [--layout nested|flat] [--min-kib K] [--max-kib K]
//                     [--template FILE]... N FOLDER
//
// nested: DICOM/STnnn/SEnnn/IMnnn, as on a CD; flat: every image directly in
// FOLDER. Pixel data per series is chosen between --min-kib and --max-kib
// (default 4 and 512), so files range from a few KiB to 512 KiB.
//
// With --template, the images are copies of real scanner images instead:
// each patient's images are made from one template (in turn), with all of its
// elements (vendor private blocks and pixel data included) and only the
// patient, study, series and instance identity changed. Those files are
// written through DCMTK, in Explicit VR Little Endian; --min-kib and
// --max-kib do not apply to them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Transfer syntax of every file this tool writes. The byte writer encodes it, the template path
// saves in it, and the DICOMDIR's image records name it, so changing it means changing all three.
constexpr const char* kExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kMediaStorageDirectory = "1.2.840.10008.1.3.10";
constexpr const char* kImplementationClass = "1.2.826.0.1.3680043.9.7433.1.1";
constexpr const char* kUidRoot = "1.2.826.0.1.3680043.9.7433.2";

// Parallel to kModalities: both are indexed by Patient::kind when no template is given, so kind 1
// gives a CT class and the modality CT. kBuiltInKinds must equal the length of both arrays.
constexpr const char* kSopClasses[] = {
    "1.2.840.10008.5.1.4.1.1.4",   // MR Image Storage
    "1.2.840.10008.5.1.4.1.1.2",   // CT Image Storage
    "1.2.840.10008.5.1.4.1.1.6.1", // Ultrasound Image Storage
};
constexpr const char* kModalities[] = {"MR", "CT", "US"};
constexpr int kBuiltInKinds = 3;
// PlanSet picks from this list with a literal modulus of 5, and from kGivenNames with 8, so a
// change in either list's length needs the matching change there. HEAD W/O and SPINE C/T hold a
// slash, which cannot stand in a file name as it is.
constexpr const char* kStudyWords[] = {"HEAD W/O", "CHEST", "ABDOMEN+PELVIS", "KNEE LEFT", "SPINE C/T"};
constexpr const char* kGivenNames[] = {"JOHN", "ANNA", "PETER", "MARIE", "OMAR", "LI", "SOFIA", "JAN"};

// Set-wide shape: images per series, series per study, studies per patient.
constexpr int kImagesPerSeries = 100;
// With 100 images per series and 2 studies per patient, a full patient has 100 * 4 * 2 = 800
// images. A set of 100,000 images therefore has 125 patients and 250 studies.
constexpr int kSeriesPerStudy = 4;
constexpr int kStudiesPerPatient = 2;

// Little-endian DICOM element writer (Explicit VR).
class Writer
{
public:
    // Public because callers append raw bytes directly and use its size to work out offsets for
    // later patching.
    std::vector<unsigned char> bytes;

    // Splits the value by shifts, so the output is little-endian on any host. U32 and Tag are
    // built on it; PatchU32 must keep to the same byte order.
    void U16(std::uint16_t v)
    {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v & 0xFFFF));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    // Group and element are two separate 16-bit numbers, each little-endian, so (0004,1500)
    // becomes the bytes 04 00 00 15.
    void Tag(std::uint16_t group, std::uint16_t element)
    {
        U16(group);
        U16(element);
    }
    void Vr(const char* vr)
    {
        bytes.push_back(static_cast<unsigned char>(vr[0]));
        bytes.push_back(static_cast<unsigned char>(vr[1]));
    }
    // Tells which value representations take a 32-bit length after two reserved bytes in Explicit
    // VR. The list covers those used here but not every one in the standard, so extend it before
    // writing another long kind.
    static bool LongForm(const char* vr)
    {
        return std::strcmp(vr, "OB") == 0 || std::strcmp(vr, "OW") == 0 || std::strcmp(vr, "SQ") == 0 ||
               std::strcmp(vr, "UN") == 0 || std::strcmp(vr, "UT") == 0;
    }
    // Writes everything before the value: 12 bytes for a long form such as OW, 8 for a short one
    // such as UL. The short form keeps only the low 16 bits of the length, so such values must
    // stay below 65536 bytes. The caller must append exactly `length` bytes afterwards.
    void Header(std::uint16_t group, std::uint16_t element, const char* vr, std::uint32_t length)
    {
        Tag(group, element);
        Vr(vr);
        if (LongForm(vr)) {
            U16(0);
            U32(length);
        } else {
            U16(static_cast<std::uint16_t>(length));
        }
    }
    // A text value, padded to even length (UI with NUL, the rest with a space).
    void Text(std::uint16_t group, std::uint16_t element, const char* vr, const std::string& value)
    {
        // DICOM values have even length, and the length in the header counts the padding. The 19
        // characters of 1.2.840.10008.1.2.1 become 20 with a NUL; an empty value stays empty, with
        // length 0.
        std::string padded = value;
        if (padded.size() % 2 != 0)
            padded += std::strcmp(vr, "UI") == 0 ? '\0' : ' ';
        Header(group, element, vr, static_cast<std::uint32_t>(padded.size()));
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    void UL(std::uint16_t group, std::uint16_t element, std::uint32_t v)
    {
        Header(group, element, "UL", 4);
        U32(v);
    }
    void US(std::uint16_t group, std::uint16_t element, std::uint16_t v)
    {
        Header(group, element, "US", 2);
        U16(v);
    }
    // Overwrites four bytes already written and never grows the buffer, so `at` must be the offset
    // of an existing 32-bit value. A value of 0x1234 is stored as 34 12 00 00.
    void PatchU32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    }
};

// Preamble, "DICM" and the meta header (group length computed).
std::vector<unsigned char> FileStart(const std::string& sopClass, const std::string& sopInstance)
{
    // The group is built on its own first because its length has to be written in front of it.
    Writer meta;
    meta.Header(0x0002, 0x0001, "OB", 2);
    meta.bytes.push_back(0x00);
    meta.bytes.push_back(0x01);
    meta.Text(0x0002, 0x0002, "UI", sopClass);
    meta.Text(0x0002, 0x0003, "UI", sopInstance);
    meta.Text(0x0002, 0x0010, "UI", kExplicitLittle);
    meta.Text(0x0002, 0x0012, "UI", kImplementationClass);
    meta.Text(0x0002, 0x0013, "SH", "VANTREL_BENCH");

    Writer out;
    out.bytes.assign(128, 0);
    out.bytes.insert(out.bytes.end(), {'D', 'I', 'C', 'M'});
    // The group length counts the bytes after its own element. The preamble takes 128 bytes, DICM
    // 4 and this element 12, so the counted part starts at offset 144. Everything after it belongs
    // to the dataset.
    out.UL(0x0002, 0x0000, static_cast<std::uint32_t>(meta.bytes.size()));
    out.bytes.insert(out.bytes.end(), meta.bytes.begin(), meta.bytes.end());
    return out.bytes;
}

struct Series
{
    int number;
    int images;
    // Size of the pixel data of each image in the series; images made from a template keep their
    // own pixel data and ignore it.
    int pixelKib;
    std::string uid;
};

struct Study
{
    std::string uid;
    std::string description;
    std::string date;
    std::string folder; // nested layout: DICOM\STnnn
    std::vector<Series> series;
};

struct Patient
{
    std::string name;
    std::string id;
    int kind; // index of the built-in modality, or of the template
    std::vector<Study> studies;
};

// Builds a UID below kUidRoot; a negative `b` leaves out the last component. `kind` keeps the
// number ranges apart: 1 for studies, 2 for series, 3 for images and 9 for the DICOMDIR, so study
// 5 and series 5 never share a UID.
std::string Uid(const char* kind, long a, long b = -1)
{
    char text[96];
    if (b < 0)
        std::snprintf(text, sizeof text, "%s.%s.%ld", kUidRoot, kind, a);
    else
        std::snprintf(text, sizeof text, "%s.%s.%ld.%ld", kUidRoot, kind, a, b);
    return text;
}

// Pads with zeros to at least `width` digits, so ST with value 7 and width 3 gives ST007. A longer
// number is written in full, never cut.
std::string Numbered(const char* prefix, long value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*ld", prefix, width, value);
    return text;
}

// Digits needed to number `count` things from 0, but at least 3. A count of 1000 needs 3, as the
// last number is 999; 1001 needs 4, and 100,000 needs 5.
int DigitsFor(long count)
{
    int digits = 3;
    for (long limit = 1000; count > limit; limit *= 10)
        ++digits;
    return digits;
}

// Deterministic pseudo-random numbers, so that a size always gives the same set.
std::uint32_t Next(std::uint64_t& state)
{
    // A linear congruential step that wraps modulo 2^64. The low bits of such a generator repeat
    // after short periods, so the result is taken from the top 31 bits.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
}

// Deals `count` images out depth first, filling each series, study and patient before starting the
// next. For 1000 images, patient 0 gets 800 and patient 1 gets one study with two series of 100. A
// count of 0 gives no patients. `kinds` must be at least 1, as it is used as a divisor.
std::vector<Patient> PlanSet(long count, int minKib, int maxKib, int kinds)
{
    std::vector<Patient> patients;
    std::uint64_t random = 0x5eed;
    long remaining = count;
    // Study and series numbers run through the whole set and do not restart per patient, which
    // keeps the UIDs made from them unique.
    long studyIndex = 0;
    long seriesIndex = 0;
    for (int p = 0; remaining > 0; ++p) {
        Patient patient;
        patient.name = "TEST" + Numbered("", p, 4) + "^" + kGivenNames[p % 8];
        patient.id = Numbered("PID", p, 6);
        patient.kind = p % kinds;
        for (int s = 0; s < kStudiesPerPatient && remaining > 0; ++s, ++studyIndex) {
            Study study;
            study.uid = Uid("1", studyIndex);
            // Distinct per patient, so that no two images get the same name.
            study.description = std::string(kStudyWords[(p + s) % 5]) + " " + std::to_string(s + 1);
            // Month runs from 01 to 12 and day from 01 to 28, so each date exists in any month.
            // Study 13 gets month 02 and day 14, that is 20240214.
            study.date = "2024" + Numbered("", 1 + (studyIndex % 12), 2) + Numbered("", 1 + (studyIndex % 28), 2);
            for (int e = 0; e < kSeriesPerStudy && remaining > 0; ++e, ++seriesIndex) {
                Series series;
                series.number = e + 1;
                // The last series takes what is left: 250 images give series of 100, 100 and 50.
                // Every loop tests `remaining`, so no empty series, study or patient is planned.
                series.images = static_cast<int>(std::min<long>(kImagesPerSeries, remaining));
                remaining -= series.images;
                // Sizes spread over the range on a log scale, like real sets:
                // many small ultrasound frames, few large CT slices.
                const double ratio = static_cast<double>(maxKib) / minKib;
                double kib = minKib;
                // Draws one of eight steps, 0 to 7, and multiplies by the seventh root of the
                // ratio once per step. For 4 and 512 KiB the ratio is 128 and its seventh root 2,
                // so the sizes are about 4, 8, 16 and so on up to 512.
                for (std::uint32_t r = Next(random) % 8; r > 0; --r)
                    kib *= std::pow(ratio, 1.0 / 7.0);
                // Rounding in the repeated multiplication could leave the range. The upper bound
                // matters most: main's shared pixel buffer holds only maxKib KiB, and each file is
                // written from its start.
                series.pixelKib = std::max(minKib, std::min(maxKib, static_cast<int>(kib)));
                series.uid = Uid("2", seriesIndex);
                study.series.push_back(series);
            }
            patient.studies.push_back(study);
        }
        patients.push_back(patient);
    }
    return patients;
}

// Creates one level only, so parents must be made first. A path that exists already counts as
// success, which lets a set be written into a folder made beforehand.
bool MakeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes `head` and then `tail` as one new file and fails if the path already exists. The two
// parts go out in one call, so the shared pixel buffer or the DICOMDIR body need not be copied
// behind the head.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& head, const unsigned char* tail,
               std::size_t tailSize)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The casts are needed because iovec has no const pointer; writev only reads from these
    // buffers.
    iovec parts[2] = {{const_cast<unsigned char*>(head.data()), head.size()},
                      {const_cast<unsigned char*>(tail), tailSize}};
    std::size_t total = head.size() + tailSize;
    // A short write counts as failure, since there is no loop to write the rest.
    bool ok = ::writev(fd, parts, tailSize > 0 ? 2 : 1) == static_cast<ssize_t>(total);
    // close comes first in the expression so that the descriptor is released even when the write
    // failed, and an error reported only on closing still counts.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// Returns the file up to and including the pixel data header; the caller must append the pixel
// bytes. Elements are added in ascending tag order, as a DICOM dataset requires, so a new one must
// go in its place by tag. It indexes the built-in tables with patient.kind and is therefore only
// for sets without templates.
std::vector<unsigned char> ImageFile(const Patient& patient, const Study& study, const Series& series, int instance,
                                     const std::string& sopInstance)
{
    const char* sopClass = kSopClasses[patient.kind];
    Writer ds;
    ds.Text(0x0008, 0x0005, "CS", "ISO_IR 100");
    ds.Text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL");
    ds.Text(0x0008, 0x0016, "UI", sopClass);
    ds.Text(0x0008, 0x0018, "UI", sopInstance);
    ds.Text(0x0008, 0x0020, "DA", study.date);
    ds.Text(0x0008, 0x0021, "DA", study.date);
    ds.Text(0x0008, 0x0030, "TM", "101500");
    ds.Text(0x0008, 0x0050, "SH", "ACC" + std::to_string(instance));
    ds.Text(0x0008, 0x0060, "CS", kModalities[patient.kind]);
    ds.Text(0x0008, 0x0070, "LO", "VANTREL BENCH SCANNER");
    ds.Text(0x0008, 0x0080, "LO", "GENERAL HOSPITAL");
    ds.Text(0x0008, 0x1030, "LO", study.description);
    ds.Text(0x0008, 0x103E, "LO", "SERIES " + std::to_string(series.number));
    ds.Text(0x0010, 0x0010, "PN", patient.name);
    ds.Text(0x0010, 0x0020, "LO", patient.id);
    ds.Text(0x0010, 0x0030, "DA", "19700101");
    ds.Text(0x0010, 0x0040, "CS", "O");
    ds.Text(0x0018, 0x0050, "DS", "3.0");
    ds.Text(0x0020, 0x000D, "UI", study.uid);
    ds.Text(0x0020, 0x000E, "UI", series.uid);
    ds.Text(0x0020, 0x0010, "SH", "1");
    ds.Text(0x0020, 0x0011, "IS", std::to_string(series.number));
    ds.Text(0x0020, 0x0013, "IS", std::to_string(instance));
    // Slices lie 3 mm apart, matching the slice thickness of 3.0 above: instance 10 is at z =
    // 30.0. The backslash separates the values of one element.
    ds.Text(0x0020, 0x0032, "DS", "-125.0\\-125.0\\" + std::to_string(instance * 3) + ".0");
    ds.Text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
    const std::uint16_t columns = 256;
    // A row takes 256 * 2 = 512 bytes, so there are two rows per KiB: 4 KiB gives 8 rows. The
    // largest size main accepts, 8192 KiB, gives 16384 rows, which still fits in 16 bits.
    const std::uint16_t rows = static_cast<std::uint16_t>(series.pixelKib * 1024 / (2 * columns));
    ds.US(0x0028, 0x0002, 1);
    ds.Text(0x0028, 0x0004, "CS", "MONOCHROME2");
    ds.US(0x0028, 0x0010, rows);
    ds.US(0x0028, 0x0011, columns);
    ds.US(0x0028, 0x0100, 16);
    ds.US(0x0028, 0x0101, 12);
    ds.US(0x0028, 0x0102, 11);
    ds.US(0x0028, 0x0103, 0);
    // This length must equal the number of pixel bytes the caller appends. As each KiB is exactly
    // two rows, rows * 512 comes to pixelKib * 1024 with no remainder.
    ds.Header(0x7FE0, 0x0010, "OW", static_cast<std::uint32_t>(rows) * columns * 2);

    std::vector<unsigned char> file = FileStart(sopClass, sopInstance);
    file.insert(file.end(), ds.bytes.begin(), ds.bytes.end());
    return file;
}

// A real image whose identity is changed for every file made from it.
class TemplateImage
{
public:
    // Must succeed before Write is called. The SOP class is required, because the directory
    // records refer to it; a missing modality is tolerated and becomes OT.
    bool Load(const std::string& path)
    {
        if (m_file.loadFile(path.c_str()).bad())
            return false;
        DcmDataset* data = m_file.getDataset();
        // Compressed pixel data cannot be rewritten as Explicit VR Little
        // Endian without codecs; such a template is refused.
        if (data->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad() ||
            !data->canWriteXfer(EXS_LittleEndianExplicit))
            return false;
        OFString value;
        if (data->findAndGetOFString(DCM_SOPClassUID, value).bad() || value.empty())
            return false;
        m_sopClass = value.c_str();
        data->findAndGetOFString(DCM_Modality, value);
        m_modality = value.empty() ? "OT" : value.c_str();
        return true;
    }
    const std::string& SopClass() const { return m_sopClass; }
    const std::string& Modality() const { return m_modality; }

    // Changes the loaded dataset in place and saves it, so one object serves many files in turn.
    // Each call sets the whole identity list again, which leaves nothing of the previous image's
    // identity behind. An element that becomes specific to an image, series, study or patient has
    // to be added to this list.
    bool Write(const std::string& path, const Patient& patient, const Study& study, const Series& series, int instance,
               const std::string& sopInstance)
    {
        DcmDataset* data = m_file.getDataset();
        const std::pair<DcmTagKey, std::string> identity[] = {
            {DCM_PatientName, patient.name},
            {DCM_PatientID, patient.id},
            {DCM_StudyInstanceUID, study.uid},
            {DCM_StudyDescription, study.description},
            {DCM_StudyDate, study.date},
            {DCM_SeriesDate, study.date},
            {DCM_StudyID, "1"},
            {DCM_AccessionNumber, "ACC" + std::to_string(instance)},
            {DCM_SeriesInstanceUID, series.uid},
            {DCM_SeriesNumber, std::to_string(series.number)},
            {DCM_FrameOfReferenceUID, series.uid + ".1"},
            {DCM_SOPInstanceUID, sopInstance},
            {DCM_InstanceNumber, std::to_string(instance)},
        };
        for (const auto& element : identity)
            if (data->putAndInsertString(element.first, element.second.c_str()).bad())
                return false;
        // The meta header repeats the instance UID and has to agree with the one in the dataset.
        m_file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, sopInstance.c_str());
        // The new strings differ in length from the old ones, so group lengths are recalculated on
        // saving.
        return m_file
            .saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                      EWM_updateMeta)
            .good();
    }

private:
    DcmFileFormat m_file;
    std::string m_sopClass;
    std::string m_modality;
};

// One directory record: offsets are patched once all positions are known.
struct Record
{
    std::size_t itemStart = 0;  // offset of the item tag, within the sequence body
    std::size_t nextField = 0;  // offset of the next-record value, within the sequence body
    std::size_t lowerField = 0; // offset of the lower-level value, within the sequence body
    long next = -1;             // index of the next record on the same level
    long lower = -1;            // index of the first lower-level record
};

// Collects directory records in memory and links them by index, because a record's offsets point
// to records that may not exist yet. Call Add for every record, set the links, then call Write
// once to turn indexes into file offsets.
class DicomDirBuilder
{
public:
    // Appends a record and returns its index; `keys` are its elements after
    // the record type, already encoded.
    long Add(const char* type, const Writer& keys)
    {
        Writer item;
        item.UL(0x0004, 0x1400, 0);
        // The four-byte value just written ends the buffer, so its offset is the size less 4. Here
        // that is 12 - 4 = 8; the lower-level value below lands at 34 - 4 = 30.
        const std::size_t nextAt = item.bytes.size() - 4;
        item.US(0x0004, 0x1410, 0xFFFF);
        item.UL(0x0004, 0x1420, 0);
        const std::size_t lowerAt = item.bytes.size() - 4;
        item.Text(0x0004, 0x1430, "CS", type);
        item.bytes.insert(item.bytes.end(), keys.bytes.begin(), keys.bytes.end());

        Record record;
        record.itemStart = m_body.bytes.size();
        // An item has a tag and a 32-bit length but no VR, 8 bytes in all. The field offsets are
        // taken after them, so the first record has its next field at 8 + 8 = 16 and its lower
        // field at 8 + 30 = 38.
        m_body.Tag(0xFFFE, 0xE000);
        m_body.U32(static_cast<std::uint32_t>(item.bytes.size()));
        record.nextField = m_body.bytes.size() + nextAt;
        record.lowerField = m_body.bytes.size() + lowerAt;
        m_body.bytes.insert(m_body.bytes.end(), item.bytes.begin(), item.bytes.end());
        m_records.push_back(record);
        return static_cast<long>(m_records.size() - 1);
    }
    void SetNext(long record, long next) { m_records[static_cast<std::size_t>(record)].next = next; }
    void SetLower(long record, long lower) { m_records[static_cast<std::size_t>(record)].lower = lower; }

    // `firstRoot` and `lastRoot` are the indexes of the first and last patient records, or -1 for
    // an empty set.
    bool Write(const std::string& path, long firstRoot, long lastRoot)
    {
        Writer out;
        out.bytes = FileStart(kMediaStorageDirectory, Uid("9", 1));
        out.Text(0x0004, 0x1130, "CS", "VANTRELBENCH");
        out.UL(0x0004, 0x1200, 0);
        const std::size_t firstAt = out.bytes.size() - 4;
        out.UL(0x0004, 0x1202, 0);
        const std::size_t lastAt = out.bytes.size() - 4;
        out.US(0x0004, 0x1212, 0);
        out.Header(0x0004, 0x1220, "SQ", static_cast<std::uint32_t>(m_body.bytes.size()));
        // Offsets in a DICOMDIR count from the start of the file, preamble included. This is where
        // the first item will lie, so a record's file offset is this plus its itemStart.
        const std::size_t bodyStart = out.bytes.size();

        // An index of -1 becomes offset 0, which in a DICOMDIR means that there is no such record.
        auto position = [&](long index) -> std::uint32_t {
            return index < 0
                       ? 0
                       : static_cast<std::uint32_t>(bodyStart + m_records[static_cast<std::size_t>(index)].itemStart);
        };
        // All links must be patched before the body is written; patching keeps its size, so the
        // sequence length given above stays right.
        for (const Record& record : m_records) {
            m_body.PatchU32(record.nextField, position(record.next));
            m_body.PatchU32(record.lowerField, position(record.lower));
        }
        out.PatchU32(firstAt, position(firstRoot));
        out.PatchU32(lastAt, position(lastRoot));
        return WriteFile(path, out.bytes, m_body.bytes.data(), m_body.bytes.size());
    }

private:
    Writer m_body;
    std::vector<Record> m_records;
};

int Usage()
{
    std::fprintf(stderr, "usage: vantrel-bench-gen [--layout nested|flat] [--min-kib K] [--max-kib K] "
                         "[--template FILE]... N FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string layout = "nested";
    int minKib = 4;
    int maxKib = 512;
    std::vector<std::string> operands;
    std::vector<std::unique_ptr<TemplateImage>> templates;
    // An option that lacks its value at the end of the line fails the `i + 1 < argc` test and ends
    // in the usage message. Templates are loaded while parsing, so a bad one stops the run before
    // any folder is made.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--layout" && i + 1 < argc)
            layout = argv[++i];
        else if (arg == "--min-kib" && i + 1 < argc)
            minKib = std::atoi(argv[++i]);
        else if (arg == "--max-kib" && i + 1 < argc)
            maxKib = std::atoi(argv[++i]);
        else if (arg == "--template" && i + 1 < argc) {
            templates.push_back(std::make_unique<TemplateImage>());
            if (!templates.back()->Load(argv[++i])) {
                std::fprintf(stderr, "vantrel-bench-gen: %s is no DICOM image that can be written uncompressed\n",
                             argv[i]);
                return 1;
            }
        } else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            operands.push_back(arg);
    }
    // The lower limit keeps PlanSet from dividing by zero, and also rejects a size that is not a
    // number, which atoi turns into 0. The upper limit keeps the row count within its 16-bit
    // element.
    if (operands.size() != 2 || (layout != "nested" && layout != "flat") || minKib < 1 || maxKib < minKib ||
        maxKib > 8192)
        return Usage();
    const long count = std::atol(operands[0].c_str());
    const std::string folder = operands[1];
    if (count < 0 || !MakeFolder(folder)) {
        std::fprintf(stderr, "vantrel-bench-gen: cannot create %s\n", folder.c_str());
        return 1;
    }
    const bool nested = layout == "nested";

    // Pixel bytes shared by every file: the content does not matter, the size does.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(maxKib) * 1024);
    std::uint64_t random = 42;
    // Samples are 16 bits with 12 in use. Masking every byte to its low four bits keeps the top
    // four bits of each sample zero, so the largest is 0x0F0F.
    for (unsigned char& b : pixels)
        b = static_cast<unsigned char>(Next(random) & 0x0F);

    const int kinds = templates.empty() ? kBuiltInKinds : static_cast<int>(templates.size());
    const std::vector<Patient> patients = PlanSet(count, minKib, maxKib, kinds);
    auto sopClassOf = [&](const Patient& patient) -> std::string {
        return templates.empty() ? kSopClasses[patient.kind] : templates[patient.kind]->SopClass();
    };
    long studyCount = 0;
    for (const Patient& patient : patients)
        studyCount += static_cast<long>(patient.studies.size());
    // The width comes from the total number of studies, so all study folder names have the same
    // length and sort in the order they were made.
    const int studyDigits = DigitsFor(studyCount);
    const int flatDigits = std::max(7, DigitsFor(count));
    if (nested && !MakeFolder(folder + "/DICOM")) {
        std::fprintf(stderr, "vantrel-bench-gen: cannot create %s/DICOM\n", folder.c_str());
        return 1;
    }

    DicomDirBuilder dir;
    long imageIndex = 0;
    long studyIndex = 0;
    // Each level remembers its last record: a later sibling is linked from it, while the first
    // child is linked from its parent. The variables for studies, series and images start at -1
    // again under each parent, so a chain never crosses from one parent to the next.
    long previousPatient = -1;
    long firstPatient = -1;
    for (const Patient& patient : patients) {
        Writer patientKeys;
        patientKeys.Text(0x0008, 0x0005, "CS", "ISO_IR 100");
        patientKeys.Text(0x0010, 0x0010, "PN", patient.name);
        patientKeys.Text(0x0010, 0x0020, "LO", patient.id);
        const long patientRecord = dir.Add("PATIENT", patientKeys);
        if (previousPatient >= 0)
            dir.SetNext(previousPatient, patientRecord);
        else
            firstPatient = patientRecord;
        previousPatient = patientRecord;

        long previousStudy = -1;
        for (const Study& study : patient.studies) {
            // The backslash is the separator in a File ID; the paths used on disk have slashes
            // instead. This number counts in the same order as in PlanSet, so folder ST007 holds
            // the study whose UID ends in 7.
            const std::string studyFolder = "DICOM\\" + Numbered("ST", studyIndex, studyDigits);
            if (nested && !MakeFolder(folder + "/DICOM/" + Numbered("ST", studyIndex, studyDigits)))
                return 1;
            ++studyIndex;
            Writer studyKeys;
            studyKeys.Text(0x0008, 0x0005, "CS", "ISO_IR 100");
            studyKeys.Text(0x0008, 0x0020, "DA", study.date);
            studyKeys.Text(0x0008, 0x0030, "TM", "101500");
            studyKeys.Text(0x0008, 0x0050, "SH", "");
            studyKeys.Text(0x0008, 0x1030, "LO", study.description);
            studyKeys.Text(0x0020, 0x000D, "UI", study.uid);
            studyKeys.Text(0x0020, 0x0010, "SH", "1");
            const long studyRecord = dir.Add("STUDY", studyKeys);
            if (previousStudy >= 0)
                dir.SetNext(previousStudy, studyRecord);
            else
                dir.SetLower(patientRecord, studyRecord);
            previousStudy = studyRecord;

            long previousSeries = -1;
            int seriesInStudy = 0;
            for (const Series& series : study.series) {
                const std::string seriesName = Numbered("SE", seriesInStudy++, 3);
                const std::string seriesFolder = studyFolder + "\\" + seriesName;
                std::string seriesPath = folder + "/" + seriesFolder;
                for (char& c : seriesPath)
                    if (c == '\\')
                        c = '/';
                if (nested && !MakeFolder(seriesPath))
                    return 1;
                Writer seriesKeys;
                seriesKeys.Text(0x0008, 0x0005, "CS", "ISO_IR 100");
                seriesKeys.Text(0x0008, 0x0060, "CS",
                                templates.empty() ? kModalities[patient.kind] : templates[patient.kind]->Modality());
                seriesKeys.Text(0x0020, 0x000E, "UI", series.uid);
                seriesKeys.Text(0x0020, 0x0011, "IS", std::to_string(series.number));
                const long seriesRecord = dir.Add("SERIES", seriesKeys);
                if (previousSeries >= 0)
                    dir.SetNext(previousSeries, seriesRecord);
                else
                    dir.SetLower(studyRecord, seriesRecord);
                previousSeries = seriesRecord;

                // The same size ImageFile declares in its pixel data header; only this many bytes
                // of the shared buffer are written.
                const std::size_t pixelBytes = static_cast<std::size_t>(series.pixelKib) * 1024;
                long previousImage = -1;
                // `instance` restarts at 1 in each series, while `imageIndex` runs through the
                // whole set. The latter makes the instance UIDs and the flat file names unique;
                // nested names may repeat because each series has its own folder.
                for (int instance = 1; instance <= series.images; ++instance, ++imageIndex) {
                    const std::string fileName =
                        nested ? Numbered("IM", instance - 1, 3) : Numbered("I", imageIndex, flatDigits);
                    const std::string fileId = nested ? seriesFolder + "\\" + fileName : fileName;
                    const std::string path = nested ? seriesPath + "/" + fileName : folder + "/" + fileName;
                    const std::string sopInstance = Uid("3", imageIndex);
                    const bool written =
                        templates.empty()
                            ? WriteFile(path, ImageFile(patient, study, series, instance, sopInstance), pixels.data(),
                                        pixelBytes)
                            : templates[patient.kind]->Write(path, patient, study, series, instance, sopInstance);
                    if (!written) {
                        std::fprintf(stderr, "vantrel-bench-gen: cannot write %s\n", path.c_str());
                        return 1;
                    }

                    Writer imageKeys;
                    // Must name the file just written, relative to the set's folder. The floor
                    // tool finds this value by its tag and CS bytes, strips the padding space and
                    // turns the backslashes into slashes.
                    imageKeys.Text(0x0004, 0x1500, "CS", fileId);
                    imageKeys.Text(0x0004, 0x1510, "UI", sopClassOf(patient));
                    imageKeys.Text(0x0004, 0x1511, "UI", sopInstance);
                    imageKeys.Text(0x0004, 0x1512, "UI", kExplicitLittle);
                    imageKeys.Text(0x0008, 0x0005, "CS", "ISO_IR 100");
                    imageKeys.Text(0x0020, 0x0013, "IS", std::to_string(instance));
                    const long imageRecord = dir.Add("IMAGE", imageKeys);
                    if (previousImage >= 0)
                        dir.SetNext(previousImage, imageRecord);
                    else
                        dir.SetLower(seriesRecord, imageRecord);
                    previousImage = imageRecord;
                }
            }
        }
    }
    // Written last, when all records are linked and every image exists. After the loop
    // `previousPatient` is the last patient; with no images both indexes are still -1 and the
    // directory is written without records.
    if (!dir.Write(folder + "/DICOMDIR", firstPatient, previousPatient)) {
        std::fprintf(stderr, "vantrel-bench-gen: cannot write %s/DICOMDIR\n", folder.c_str());
        return 1;
    }
    return 0;
}
