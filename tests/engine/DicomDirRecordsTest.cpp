// SPDX-License-Identifier: BSD-3-Clause
// Reading a DICOMDIR's image records straight from its bytes: the toolkit's
// own list, in the toolkit's order, or no answer at all.
#include "EngineTestSupport.h"
#include "RawDicom.h"
#include "engine/source/DicomDirRecords.h"
#include "engine/source/DicomDirTree.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace engine;

using namespace enginetest;
using fixtures::Image;
using fixtures::Patient;
using fixtures::Series;
using fixtures::Study;
using fixtures::TempDir;

namespace {

std::optional<FileIdList> Direct(const std::string& path)
{
    return FourthLevelFileIdsInBytes(fixtures::ReadBytes(path), kMaxDicomDirNesting);
}

FileIdList FromToolkit(const std::string& path)
{
    return FourthLevelFileIdsInTree(*ReadDicomDirTree(path));
}

// Every DICOMDIR of the test data: pydicom's variants and the damaged ones
// the reliability suite keeps.
std::vector<std::string> DicomDirFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures::kPydicomDicomDirTests))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("DICOMDIR", 0) == 0)
            files.push_back(entry.path().string());
    return files;
}

// A DICOMDIR of two patients, with records of every level, a record without
// a file ID and values padded with spaces.
void WriteTypicalDicomDir(const std::string& path)
{
    fixtures::WriteDicomDir(
        path, {Patient({Study({Series({Image("IM\\1"), Image(" IM \\ 2 "), Image(std::nullopt), Image("IM\\3")}),
                               Series({Image("B\\1", "SR DOCUMENT")})})}),
               Patient({Study({Series({Image("C\\1")})}), Study({Series({})})})});
}

// The offsets of the value of every (0004,xxxx) offset element `tag` in the
// file, by record, in file order.
std::vector<std::size_t> OffsetValuePositions(const std::string& bytes, std::uint16_t element)
{
    const std::string pattern = LittleEndian(0x0004, 2) + LittleEndian(element, 2) + "UL" + LittleEndian(4, 2);
    std::vector<std::size_t> positions;
    for (std::size_t at = bytes.find(pattern); at != std::string::npos; at = bytes.find(pattern, at + 1))
        positions.push_back(at + pattern.size());
    return positions;
}

// The file offset of every record item, in file order.
std::vector<std::uint32_t> RecordOffsets(const std::string& path)
{
    DcmFileFormat file;
    file.loadFile(OFFilename(path.c_str(), OFTrue));
    DcmSequenceOfItems* sequence = nullptr;
    file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, sequence);
    std::vector<std::uint32_t> offsets;
    for (unsigned long i = 0; sequence && i < sequence->card(); ++i)
        if (auto* record = dynamic_cast<DcmDirectoryRecord*>(sequence->getItem(i)))
            offsets.push_back(record->getFileOffset());
    return offsets;
}

} // namespace

TEST(DicomDirRecords, RealDicomDirsGiveTheToolkitsListOrNoAnswer)
{
    std::size_t answered = 0;
    for (const std::string& path : DicomDirFiles()) {
        SCOPED_TRACE(path);
        const std::optional<FileIdList> direct = Direct(path);
        if (direct) {
            ++answered;
            EXPECT_EQ(*direct, FromToolkit(path));
        }
    }
    // The plain one at least is read directly.
    EXPECT_TRUE(Direct(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR").has_value());
    EXPECT_GT(answered, 0u);
}

TEST(DicomDirRecords, TypicalDicomDirIsReadDirectlyAsTheToolkitReadsIt)
{
    TempDir dir;
    WriteTypicalDicomDir(dir / "DICOMDIR");
    const std::optional<FileIdList> direct = Direct(dir / "DICOMDIR");
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(*direct, FromToolkit(dir / "DICOMDIR"));
    EXPECT_EQ(direct->size(), 6u);
    EXPECT_EQ((*direct)[1], std::optional<std::string>("IM\\2"));
    EXPECT_EQ((*direct)[2], std::nullopt);
}

struct LinkCase
{
    const char* label;
    // Changes the bytes of the typical DICOMDIR, given its record offsets.
    std::function<void(std::string& bytes, const std::vector<std::uint32_t>& records)> change;
};

inline void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class DamagedLinks : public ::testing::TestWithParam<LinkCase>
{};

// The toolkit keeps what it linked before an error; such files are left to it.
TEST_P(DamagedLinks, GiveTheToolkitsListOrNoAnswer)
{
    TempDir dir;
    WriteTypicalDicomDir(dir / "DICOMDIR");
    std::string bytes = fixtures::ReadBytes(dir / "DICOMDIR");
    GetParam().change(bytes, RecordOffsets(dir / "DICOMDIR"));
    fixtures::WriteBytes(dir / "DICOMDIR", bytes);
    const std::optional<FileIdList> direct = Direct(dir / "DICOMDIR");
    if (direct) {
        EXPECT_EQ(*direct, FromToolkit(dir / "DICOMDIR"));
    }
}

void SetOffset(std::string& bytes, std::uint16_t element, std::size_t index, std::uint32_t value)
{
    const std::vector<std::size_t> positions = OffsetValuePositions(bytes, element);
    ASSERT_LT(index, positions.size());
    bytes.replace(positions[index], 4, LittleEndian(value, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLinks,
    ::testing::Values(
        LinkCase{"image_links_to_itself",
                 [](std::string& b, const std::vector<std::uint32_t>& r) { SetOffset(b, 0x1400, 3, r[3]); }},
        LinkCase{"last_image_links_back_to_the_first",
                 [](std::string& b, const std::vector<std::uint32_t>& r) { SetOffset(b, 0x1400, 6, r[3]); }},
        LinkCase{"lower_level_of_an_image_is_the_patient",
                 [](std::string& b, const std::vector<std::uint32_t>& r) { SetOffset(b, 0x1420, 3, r[0]); }},
        LinkCase{"link_into_the_middle_of_a_record",
                 [](std::string& b, const std::vector<std::uint32_t>& r) { SetOffset(b, 0x1400, 3, r[4] + 2); }},
        LinkCase{"link_beyond_the_end",
                 [](std::string& b, const std::vector<std::uint32_t>&) { SetOffset(b, 0x1400, 3, 0x7FFFFFF0u); }},
        LinkCase{"no_first_record",
                 [](std::string& b, const std::vector<std::uint32_t>&) { SetOffset(b, 0x1200, 0, 0); }},
        LinkCase{"file_cut_short", [](std::string& b, const std::vector<std::uint32_t>&) { b.resize(b.size() - 40); }}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.label); });

TEST(DicomDirRecords, OnlyPlainDicomDirsAreAnswered)
{
    TempDir dir;
    WriteTypicalDicomDir(dir / "DICOMDIR");
    const std::string plain = fixtures::ReadBytes(dir / "DICOMDIR");
    ASSERT_TRUE(FourthLevelFileIdsInBytes(plain, kMaxDicomDirNesting).has_value());
    // No meta group; another encoding; a file ID with a NUL byte; records
    // nested deeper than allowed (the typical tree nests four).
    EXPECT_FALSE(FourthLevelFileIdsInBytes(plain.substr(132), kMaxDicomDirNesting).has_value());
    const std::string implicit = RawFileStart("1.2.840.10008.1.2") + plain.substr(RawFileStart().size());
    EXPECT_FALSE(FourthLevelFileIdsInBytes(implicit, kMaxDicomDirNesting).has_value());
    std::string nul = plain;
    const std::size_t id = nul.find("IM\\3");
    ASSERT_NE(id, std::string::npos);
    nul[id + 2] = '\0';
    EXPECT_FALSE(FourthLevelFileIdsInBytes(nul, kMaxDicomDirNesting).has_value());
    EXPECT_FALSE(FourthLevelFileIdsInBytes(plain, 3).has_value());
}
