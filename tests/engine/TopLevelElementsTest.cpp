// SPDX-License-Identifier: BSD-3-Clause
// Picking the naming attributes out of a file's start before the toolkit
// parses it: the same values as the toolkit's own parse of the whole file, or
// no answer at all.
#include "EngineTestSupport.h"
#include "RawDicom.h"
#include "engine/header/ExplicitVr.h"
#include "engine/header/TopLevelElements.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace engine;

using namespace enginetest;
using explicitvr::TagNumber;

namespace {

// Checks KeepTopLevelElements in two ways. Real files have their first block cut off and passed
// through Keep; whatever comes back is written out as a bare data set, and NamingValues must read
// the same values from it as from the full file. Hand-built starts then go through FileStart,
// where each StartCase says whether an answer is due. Both paths ask for the tags of kNamingKeys
// with kStop as the limit, so those two have to agree.
constexpr std::size_t kBlock = 16 * 1024;
// One past InstanceNumber (0020,0013), the highest naming tag. Elements stand in ascending tag
// order, so reaching this tag or a later one shows that no wanted element can still follow. A
// naming key with a higher tag would need a higher stop.
const std::uint32_t kStop = TagNumber(0x0020, 0x0014);

const DcmTagKey kNamingKeys[] = {DCM_SpecificCharacterSet, DCM_SeriesDate,   DCM_Modality,      DCM_StudyDescription,
                                 DCM_PatientName,          DCM_SeriesNumber, DCM_InstanceNumber};

std::vector<std::uint32_t> NamingTags()
{
    std::vector<std::uint32_t> tags;
    for (const DcmTagKey& key : kNamingKeys)
        tags.push_back(TagNumber(key.getGroup(), key.getElement()));
    return tags;
}

// An empty optional means no answer. Set wholeFile only if nothing of the file follows start,
// because then the end of the bytes may stand in for the stop element.
std::optional<std::string> Keep(const std::string& start, bool wholeFile)
{
    return KeepTopLevelElements(start, wholeFile, NamingTags(), kStop);
}

// Each naming attribute as the toolkit reads it from the file at `path`
// ("<absent>" when it is not there); ERM_dataset: a bare Explicit VR Little
// Endian data set.
std::vector<std::string> NamingValues(const std::string& path, E_FileReadMode mode = ERM_autoDetect)
{
    DcmFileFormat file;
    // The kept bytes have neither preamble nor meta header to name their transfer syntax, so in
    // ERM_dataset mode it is given here; a full file is left to detection.
    file.loadFile(OFFilename(path.c_str(), OFTrue), mode == ERM_dataset ? EXS_LittleEndianExplicit : EXS_Unknown,
                  EGL_noChange, DCM_MaxReadLength, mode);
    std::vector<std::string> values;
    for (const DcmTagKey& key : kNamingKeys) {
        OFString value;
        // OFFalse keeps the search out of sequences, so a naming attribute nested in an item does
        // not pass for a top-level one. The array form returns all values of an element, not just
        // the first.
        values.push_back(file.getDataset()->findAndGetOFStringArray(key, value, OFFalse).good() ? value.c_str()
                                                                                                : "<absent>");
    }
    return values;
}

// Every DICOM file pydicom ships, from scanners and toolkits of all kinds.
std::vector<std::string> RealFiles()
{
    std::vector<std::string> files;
    // The iterator throws if a folder is missing, so the test fails instead of passing with no
    // files.
    for (const char* folder :
         {"/usr/lib/python3/dist-packages/pydicom/data/test_files", fixtures::kPydicomCharsetFiles})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".dcm")
                files.push_back(entry.path().string());
    // Directory order is unspecified; sorting gives each run the same order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(TopLevelElements, RealFilesGiveTheToolkitsValuesOrNoAnswer)
{
    fixtures::TempDir dir;
    std::vector<std::string> answered;
    for (const std::string& path : RealFiles()) {
        SCOPED_TRACE(path);
        const std::string bytes = fixtures::ReadBytes(path);
        // A file of exactly 16384 bytes counts as not whole: a full block alone does not tell
        // whether more follows.
        const bool wholeFile = bytes.size() < kBlock;
        const std::optional<std::string> kept = Keep(bytes.substr(0, kBlock), wholeFile);
        // Declining is allowed for any single file here; only a wrong answer fails at this point.
        // The names collected below guard against declining too much.
        if (!kept)
            continue;
        answered.push_back(BaseName(path));
        fixtures::WriteBytes(dir / "kept.dcm", *kept);
        EXPECT_EQ(NamingValues(dir / "kept.dcm", ERM_dataset), NamingValues(path));
    }
    // The common scanner files must be among those answered, or the fast
    // way is never taken.
    for (const char* name : {"CT_small.dcm", "MR_small.dcm", "chrX1.dcm"})
        EXPECT_NE(std::find(answered.begin(), answered.end(), name), answered.end()) << name;
}

struct StartCase
{
    const char* label;
    std::string bytes;
    bool wholeFile;
    bool answered;
};

// GoogleTest picks this up when it prints a parameter; without it, the raw bytes of the struct
// would be dumped.
inline void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.label;
}

class FileStart : public ::testing::TestWithParam<StartCase>
{};

TEST_P(FileStart, IsAnsweredOnlyWhenPlain)
{
    const StartCase& c = GetParam();
    const std::optional<std::string> kept = Keep(c.bytes, c.wholeFile);
    EXPECT_EQ(kept.has_value(), c.answered);
    if (kept) {
        // The kept name and nothing of what stood around it.
        EXPECT_NE(kept->find("KEPT^NAME"), std::string::npos);
        // Finding the name is not enough: skipped elements, including those inside sequences, must
        // be left out of the result.
        EXPECT_EQ(kept->find("SKIPPED"), std::string::npos);
    }
}

const std::string kName = RawElement(0x0010, 0x0010, "PN", "KEPT^NAME");
// Its tag lies beyond kStop, so a block holding it is known to have passed every naming tag even
// when the file goes on.
const std::string kAfterStop = RawElement(0x0020, 0x0032, "DS", "0\\0\\0");
// The 7 characters are padded to 8 and follow an 8-byte header, 16 bytes in all. The item and
// sequence lengths in the cases below are worked out from this, so changing the text means
// changing them too.
const std::string kSkipped = RawElement(0x0008, 0x0070, "LO", "SKIPPED");

// Opens all levels first, then closes them from the inside out, each item before its sequence. A
// level takes 20 bytes to open and 16 to close, so 100000 levels make 3.6 million bytes; a scan
// that recursed once per level could exhaust the stack.
std::string DeeplyNestedSequences(int levels)
{
    std::string bytes;
    for (int i = 0; i < levels; ++i)
        bytes += RawOpenSequence(0x0008, 0x1140) + RawItemTag(0xE000, 0xFFFFFFFFu);
    for (int i = 0; i < levels; ++i)
        bytes += RawItemTag(0xE00D, 0) + RawItemTag(0xE0DD, 0);
    return bytes;
}

// The lengths follow from kSkipped's 16 bytes. An item holding it takes 8 + 16 = 24, and an inner
// sequence around that item 12 + 24 = 36, the outer item's length in the nested case. The
// mismatched cases depart from these sums: a sequence length of 32 runs 8 bytes into the name
// element, while 24 around an undefined-length item leaves out its 8-byte delimiter. The cut at 10
// bytes leaves one element header and 2 bytes of value, and substr(132) drops the 128-byte
// preamble with its 4-byte prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStart,
    ::testing::Values(
        StartCase{"plain", RawFileStart() + kSkipped + kName + kAfterStop, false, true},
        StartCase{"whole_file_without_the_stop_element", RawFileStart() + kSkipped + kName, true, true},
        StartCase{"block_ends_before_the_stop_element", RawFileStart() + kSkipped + kName, false, false},
        StartCase{"block_ends_inside_an_element",
                  (RawFileStart() + kSkipped + kName).substr(0, RawFileStart().size() + 10), false, false},
        StartCase{"sequences_of_known_and_unknown_length_skipped",
                  RawFileStart() + RawElement(0x0008, 0x1110, "SQ", RawItemTag(0xE000, 16) + kSkipped, true) +
                      RawOpenSequence(0x0008, 0x1111) + RawItemTag(0xE000, 0xFFFFFFFFu) + kSkipped +
                      RawItemTag(0xE00D, 0) + RawItemTag(0xE0DD, 0) + kName + kAfterStop,
                  false, true},
        StartCase{"nested_lengths_that_add_up",
                  RawFileStart() +
                      RawElement(0x0008, 0x1110, "SQ",
                                 RawItemTag(0xE000, 36) +
                                     RawElement(0x0008, 0x1140, "SQ", RawItemTag(0xE000, 16) + kSkipped, true),
                                 true) +
                      kName + kAfterStop,
                  false, true},
        // Lengths that do not add up are the toolkit's to read: it reads an
        // item whole even past its sequence's length, and its items' elements
        // past their items' lengths.
        StartCase{"sequence_shorter_than_its_item",
                  RawFileStart() + RawSequenceHeader(0x0008, 0x1110, 8) + RawItemTag(0xE000, 16) + kSkipped + kName +
                      kAfterStop,
                  false, false},
        StartCase{"sequence_longer_than_its_item",
                  RawFileStart() + RawSequenceHeader(0x0008, 0x1110, 32) + RawItemTag(0xE000, 16) + kSkipped + kName +
                      kAfterStop,
                  false, false},
        StartCase{"item_shorter_than_its_element",
                  RawFileStart() + RawOpenSequence(0x0008, 0x1110) + RawItemTag(0xE000, 8) + kSkipped +
                      RawItemTag(0xE0DD, 0) + kName + kAfterStop,
                  false, false},
        StartCase{"undefined_item_ending_past_its_sequence",
                  RawFileStart() + RawSequenceHeader(0x0008, 0x1110, 24) + RawItemTag(0xE000, 0xFFFFFFFFu) + kSkipped +
                      RawItemTag(0xE00D, 0) + kName + kAfterStop,
                  false, false},
        StartCase{"nested_a_hundred_thousand_levels",
                  RawFileStart() + DeeplyNestedSequences(100000) + kName + kAfterStop, true, true},
        StartCase{"implicit_vr", RawFileStart("1.2.840.10008.1.2") + kName + kAfterStop, false, false},
        StartCase{"big_endian", RawFileStart("1.2.840.10008.1.2.2") + kName + kAfterStop, false, false},
        StartCase{"deflated", RawFileStart("1.2.840.10008.1.2.1.99") + kName + kAfterStop, false, false},
        StartCase{"no_preamble", RawFileStart().substr(132) + kName + kAfterStop, false, false},
        StartCase{"unknown_vr", RawFileStart() + RawElement(0x0008, 0x0070, "ZZ", "X") + kName + kAfterStop, false,
                  false},
        StartCase{"odd_length",
                  RawFileStart() + LittleEndian(0x0008, 2) + LittleEndian(0x0070, 2) + "LO" + LittleEndian(3, 2) +
                      "ODD" + kName + kAfterStop,
                  false, false},
        StartCase{"unknown_length_un",
                  RawFileStart() + RawOpenSequence(0x0009, 0x1010).replace(4, 2, "UN") + kName + kAfterStop, false,
                  false},
        StartCase{"item_outside_a_sequence", RawFileStart() + RawItemTag(0xE000, 0) + kName + kAfterStop, false, false},
        StartCase{"unclosed_sequence_at_the_end", RawFileStart() + kName + RawOpenSequence(0x0008, 0x1140), true,
                  false}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.label); });
