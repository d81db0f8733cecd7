// SPDX-License-Identifier: BSD-3-Clause
// The DICOMDIR walk: which records become images, in what order, with which
// source paths and source entries, and what is read from each file.
#include "EngineTestSupport.h"
#include "RawDicom.h"
#include "engine/source/DicomDirWalk.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <gtest/gtest.h>

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;

using namespace enginetest;
using fixtures::DirRecord;
using fixtures::Image;
using fixtures::ImageHeader;
using fixtures::Patient;
using fixtures::Series;
using fixtures::Study;
using fixtures::TempDir;

namespace {

// Plans a run over a DICOMDIR with `topLevel` in `dir`/src.
void PlanTree(CRenameJob& job, const TempDir& dir, const std::vector<DirRecord>& topLevel)
{
    // The DICOMDIR has to be on disk first, because planning reads it from there. Image files are
    // left to the caller, and a file ID without one still gives a record.
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", topLevel);
    job.Plan(Settings(dir / "src", dir / "out"));
}

// The walk of a DICOMDIR with `topLevel` in `dir`/src.
WalkResult WalkTree(const TempDir& dir, const std::vector<DirRecord>& topLevel)
{
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", topLevel);
    // Calls the walk alone, without a job, so a test sees the images, source entries and warnings
    // as the walk returns them, before any destination name is made.
    return DicomDirSource().Walk(Settings(dir / "src", dir / "out"));
}

} // namespace

// A record tree that stops above the fourth level, the only level whose records become images.
struct ShallowCase
{
    const char* label;
    std::vector<DirRecord> tree;
};

inline void PrintTo(const ShallowCase& c, std::ostream* os)
{
    *os << c.label;
}

class ShallowTree : public ::testing::TestWithParam<ShallowCase>
{};

// Walks a DICOMDIR whose records end at patient, study or series. Neither an image nor a source
// entry may come out, even where those upper records carry file IDs of their own.
TEST_P(ShallowTree, GivesNoRecordAndNoEntry)
{
    TempDir dir;
    const WalkResult walked = WalkTree(dir, GetParam().tree);
    EXPECT_TRUE(walked.images.empty());
    EXPECT_TRUE(walked.sourceEntries.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShallowTree,
    ::testing::Values(
        ShallowCase{"NoRecords", {}}, ShallowCase{"PatientsOnly", {Patient({}), Patient({})}},
        ShallowCase{"StudiesWithoutSeries", {Patient({Study({}), Study({})})}},
        ShallowCase{"SeriesWithoutImages", {Patient({Study({Series({})})})}},
        // A file ID above the fourth level is never looked at.
        ShallowCase{"FileIdsOnUpperLevels",
                    {DirRecord{"PATIENT", "P\\1", {DirRecord{"STUDY", "S\\1", {DirRecord{"SERIES", "E\\1", {}}}}}}}}),
    [](const ::testing::TestParamInfo<ShallowCase>& param) { return param.param.label; });

// Three ways to have no directory records: no DICOMDIR at all, one that is not DICOM, and an image
// in its place. Each must give an empty result and not an exception.
TEST(Walk, MissingOrNonDicomDirectoryGivesNoRecord)
{
    TempDir dir;
    EXPECT_TRUE(DicomDirSource().Walk(Settings(dir / "nothing", dir / "out")).images.empty());

    fixtures::WriteBytes(dir / "src/DICOMDIR", "this is not DICOM at all");
    EXPECT_TRUE(DicomDirSource().Walk(Settings(dir / "src", dir / "out")).images.empty());

    fixtures::WriteImage(dir / "img/DICOMDIR"); // DICOM, but no directory records
    EXPECT_TRUE(DicomDirSource().Walk(Settings(dir / "img", dir / "out")).images.empty());
}

// Only the DICOMDIR is written here: the walk lists a fourth-level record whether or not its file
// exists, and "SR DOCUMENT" and "PRESENTATION" records count like images.
TEST(Walk, VisitsEveryFourthLevelRecordDepthFirstWhateverItsType)
{
    TempDir dir;
    const WalkResult walked =
        WalkTree(dir, {Patient({Study({Series({Image("A\\1"), Image("A\\2", "SR DOCUMENT")}), Series({Image("B\\1")})}),
                                Study({Series({Image("C\\1", "PRESENTATION")})})}),
                       Patient({Study({Series({Image("D\\1"), Image("A\\3")})})})});
    std::vector<std::string> paths;
    for (const auto& image : walked.images)
        paths.push_back(image.m_sourcePath);
    // "A/3" stays last although folder A was met first: the order is that of the records and is
    // not regrouped by folder.
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "src/A/1", dir / "src/A/2", dir / "src/B/1", dir / "src/C/1",
                                               dir / "src/D/1", dir / "src/A/3"}));
    // A source entry is the first component of a file ID, entered once at its first appearance, so
    // the late "A\3" adds nothing.
    EXPECT_EQ(walked.sourceEntries, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(Walk, SourceEntriesKeepFirstOccurrenceOrderAndCase)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IMAGES\\A", {}}, {"IMAGES\\B", {}}, {"images\\C", {}}, {"IM0001", {}}});
    const WalkResult walked = DicomDirSource().Walk(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(walked.images.size(), 4u);
    // The two "IMAGES" IDs give one entry. "images" gives its own, because entries are compared
    // with case, and a file lying directly in the source folder is an entry by itself.
    EXPECT_EQ(walked.sourceEntries, (std::vector<std::string>{"IMAGES", "images", "IM0001"}));
}

// A file ID and the source path and entry it must turn into.
struct PathCase
{
    const char* label;
    std::string fileId;
    // Lets a case give the folder a separator at its end, as a user might type it.
    std::string sourceSuffix; // appended to the source folder text
    std::string expectedPath; // relative to the temp folder
    std::string expectedEntry;
};

inline void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.label;
}

class SourcePath : public ::testing::TestWithParam<PathCase>
{};

// Checks that the join puts exactly one separator between folder and ID, with backslashes inside
// the ID turned into separators. Separators already there are kept, not folded.
TEST_P(SourcePath, JoinsFolderAndFileIdWithOneSeparator)
{
    const PathCase& c = GetParam();
    TempDir dir;
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", {Patient({Study({Series({Image(c.fileId)})})})});
    RunSettings settings = Settings(dir / "src", dir / "out");
    // Changes only the folder the IDs are joined to. With a separator added, "src/" plus the
    // joining one plus "DICOM" gives "src//DICOM".
    settings.m_sourceFolder += c.sourceSuffix;
    const WalkResult walked = DicomDirSource().Walk(settings);
    ASSERT_EQ(walked.images.size(), 1u);
    EXPECT_EQ(walked.images[0].m_sourcePath, dir / c.expectedPath);
    // The entry ignores empty components: "\IMAGES\A" has the path "src//IMAGES/A" but the entry
    // "IMAGES".
    EXPECT_EQ(walked.sourceEntries, std::vector<std::string>{c.expectedEntry});
}

// The IDs with a NUL give their length, 5 and 19 bytes, because a string built from the bare
// literal would end at the NUL and the case would test nothing. In the second, what follows the
// NUL would climb out of the folder, but it is cut off before the ID is checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourcePath,
    ::testing::Values(PathCase{"Nested", "DICOM\\ST000\\SE000\\IM000", "", "src/DICOM/ST000/SE000/IM000", "DICOM"},
                      PathCase{"FolderEndingInSlash", "DICOM\\ST000\\SE000\\IM000",
                               std::string(1, platform::kPathSeparator), "src//DICOM/ST000/SE000/IM000", "DICOM"},
                      PathCase{"OneComponent", "IM0001", "", "src/IM0001", "IM0001"},
                      PathCase{"LeadingBackslash", "\\IMAGES\\A", "", "src//IMAGES/A", "IMAGES"},
                      // An ID ends at its first NUL byte; what is left is checked as any ID is.
                      PathCase{"NulByteEndsIt", std::string("OK\\1\0", 5), "", "src/OK/1", "OK"},
                      PathCase{"NulByteEndsItBeforeAWayOut", std::string("OK\\2\0/../../outside", 19), "", "src/OK/2",
                               "OK"}),
    [](const ::testing::TestParamInfo<PathCase>& param) { return param.param.label; });

// One file ID that must be passed over, placed by the test between two usable ones.
struct SkipCase
{
    const char* label;
    // No value means the record has no file ID element at all, which is a different case from an
    // empty one.
    std::optional<std::string> fileId;
};

inline void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.label;
}

class UnusableFileId : public ::testing::TestWithParam<SkipCase>
{};

// A DICOMDIR is outside input: a record whose ID is missing, names nothing,
// or could lead out of the source folder is passed over; its neighbours are not.
TEST_P(UnusableFileId, SkipsOnlyThatRecord)
{
    TempDir dir;
    fixtures::WriteImage(dir / "src/OK/1");
    fixtures::WriteImage(dir / "src/OK/2");
    // The file exists, so an ID that got out of the source folder would find something there and
    // give a third image.
    fixtures::WriteImage(dir / "outside");
    const WalkResult walked =
        WalkTree(dir, {Patient({Study({Series({Image("OK\\1"), Image(GetParam().fileId), Image("OK\\2")})})})});
    // The neighbours on both sides must survive: the record is skipped without ending its series.
    ASSERT_EQ(walked.images.size(), 2u);
    EXPECT_EQ(walked.images[0].m_sourcePath, dir / "src/OK/1");
    EXPECT_EQ(walked.images[1].m_sourcePath, dir / "src/OK/2");
    // A skipped record leaves no source entry either, so nothing of it reaches later steps.
    EXPECT_EQ(walked.sourceEntries, std::vector<std::string>{"OK"});
}

// The last two cases show the order of the steps. The ID is cut at its NUL first, which leaves
// ".." of the one and "OK\.. " of the other; the padding is dropped next, giving "OK\.."; only
// then are the components checked. Checking before dropping the padding would let the second
// through.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableFileId,
                         ::testing::Values(SkipCase{"Absent", std::nullopt}, SkipCase{"Empty", std::string()},
                                           SkipCase{"OnlyBackslashes", std::string("\\\\\\")},
                                           SkipCase{"OnlySpaces", std::string("   ")},
                                           SkipCase{"DotDotFirst", std::string("..\\outside")},
                                           SkipCase{"DotInTheMiddle", std::string("OK\\.\\1")},
                                           SkipCase{"DotDotLast", std::string("OK\\..")},
                                           SkipCase{"LoneDot", std::string(".")},
                                           SkipCase{"SlashInAComponent", std::string("OK\\../../outside")},
                                           SkipCase{"AbsoluteSlash", std::string("/etc/passwd")},
                                           SkipCase{"DotDotBeforeANul", std::string("..\0\\OK\\1", 8)},
                                           SkipCase{"PaddedDotDotBeforeANul", std::string("OK\\.. \0", 7)}),
                         [](const ::testing::TestParamInfo<SkipCase>& param) { return param.param.label; });

// The padding before the NUL is padding too: the file is found, and copied.
TEST(Walk, SpacesBeforeTheNulOfAFileIdAreDropped)
{
    TempDir dir;
    fixtures::WriteImage(dir / "src/DIR/IM3");
    // Nine bytes: "DIR\IM3", a space and a NUL. The NUL ends the ID and the space before it is
    // then dropped, which leaves the name of the file written above.
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", {Patient({Study({Series({Image(std::string("DIR\\IM3 \0", 9))})})})});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    fixtures::RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    ASSERT_EQ(job.Images().size(), 1u);
    EXPECT_EQ(job.Images()[0].m_sourcePath, dir / "src/DIR/IM3");
    EXPECT_EQ(Entries(job), std::vector<std::string>{"DIR"});
    // The name comes from the file's own header, so it also proves that the file was opened and
    // not merely listed.
    EXPECT_EQ(fixtures::ListTree(dir / "out"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
}

// Bytes that break into the records are damage, not trailing bytes: the
// records were not read in full, and none is used.
TEST(Walk, DicomDirCutInsideItsRecordsGivesNoImageWhateverFollows)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM1", Img("1", "1")}, {"IM2", Img("1", "2")}, {"IM3", Img("1", "3")}});
    // Kept so that each round cuts the intact DICOMDIR and not the result of the round before.
    const std::string whole = fixtures::ReadBytes(dir / "src/DICOMDIR");
    for (const std::string& tail : {std::string(), std::string("TRAILING JUNK\n"), std::string(64, '\0')}) {
        // Marks a failure with the tail's length, 0, 14 or 64, which tells the three rounds apart.
        SCOPED_TRACE(tail.size());
        // Sixty bytes are cut away each time. With 64 zero bytes added the file ends up 4 bytes
        // longer than the intact one, so its length cannot give the damage away.
        fixtures::WriteBytes(dir / "src/DICOMDIR", whole.substr(0, whole.size() - 60) + tail);
        const WalkResult walked = DicomDirSource().Walk(Settings(dir / "src", dir / "out"));
        EXPECT_TRUE(walked.images.empty());
        // The walk adds no warning of its own: a DICOMDIR cut short shows here only as a result
        // without images.
        EXPECT_TRUE(walked.warnings.empty());
    }
}

// A record that points at nothing, or at a file that is not DICOM, still becomes an image, so the
// user sees it in the plan. Its texts are empty and its numbers 0.
TEST(Walk, MissingOrUnreadableFileStillGivesARecord)
{
    TempDir dir;
    fixtures::WriteBytes(dir / "src/TXT/1", "plain text, not DICOM");
    CRenameJob job;
    PlanTree(job, dir, {Patient({Study({Series({Image("NOPE\\1"), Image("TXT\\1")})})})});
    ASSERT_EQ(job.Images().size(), 2u);
    for (const auto& image : job.Images()) {
        EXPECT_TRUE(image.m_patientName.empty());
        EXPECT_TRUE(image.m_modality.empty());
        EXPECT_TRUE(image.m_studyDescription.empty());
        EXPECT_EQ(image.m_seriesNumber, 0);
        EXPECT_EQ(image.m_instanceNumber, 0);
    }
    EXPECT_EQ(job.Images()[0].m_sourcePath, dir / "src/NOPE/1");
    EXPECT_EQ(Entries(job), (std::vector<std::string>{"NOPE", "TXT"}));
    // Patient, modality and study are empty, so only their three dots remain before the two zeros.
    // Both records get this same name.
    EXPECT_EQ(DestNames(job), (std::vector<std::string>{Shown("...0.0.IMA"), Shown("...0.0.IMA")}));
}

// The toolkit's own lines about a header it cannot read name no file: the
// run tells, once per image and in the DICOMDIR's order, which image it was,
// and goes on. A header longer than the first block read is no such image.
TEST(Walk, HeaderTheToolkitCannotReadIsToldOncePerImageNamingIt)
{
    TempDir dir;
    std::vector<fixtures::FileSetImage> images;
    // Instance numbers run one ahead of the index: IM7 carries 8 and IM12 carries 13.
    for (int index = 0; index < 40; ++index)
        images.push_back({"IMAGES\\IM" + std::to_string(index), Img("1", std::to_string(index + 1).c_str())});
    fixtures::WriteFileSet(dir / "src", images);
    fixtures::WriteBytes(dir / "src/IMAGES/IM29", "plain text, not DICOM");
    // An element that claims more bytes than the file has.
    fixtures::WriteBytes(dir / "src/IMAGES/IM7", RawFileStart() + RawElement(0x0008, 0x0060, "CS", "CT") +
                                                     LittleEndian(0x0009, 2) + LittleEndian(0x1000, 2) + "OB" +
                                                     std::string(2, '\0') + LittleEndian(0x10000000, 4) + "short");
    // Its naming attributes follow a private block far longer than the
    // part of the file that is read first.
    fixtures::WriteBytes(dir / "src/IMAGES/IM12", RawFileStart() + RawElement(0x0008, 0x0060, "CS", "MR") +
                                                      RawElement(0x0009, 0x0010, "LO", "ACME") +
                                                      RawElement(0x0009, 0x1000, "OB", std::string(40000, 'x'), true) +
                                                      RawElement(0x0010, 0x0010, "PN", "BIG^HEADER") +
                                                      RawElement(0x0020, 0x0011, "IS", "1") +
                                                      RawElement(0x0020, 0x0013, "IS", "13"));
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    fixtures::RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out"), feedback);

    // IM7 and IM29 are told, out of forty. IM7 has an element claiming 0x10000000 (268,435,456)
    // bytes where five follow, and IM29 is plain text. IM12, with 40,000 bytes ahead of its
    // patient name, must not be among them.
    ASSERT_EQ(feedback.warnings.size(), 2u);
    ASSERT_EQ(job.Images().size(), 40u);
    const std::string prefix = "Could not read the header of ";
    // IM7 comes before IM29 although it was damaged later: the DICOMDIR decides the order. Only
    // the text up to the bracket is compared, as the reason after it is left open.
    EXPECT_EQ(feedback.warnings[0].rfind(prefix + job.Images()[7].m_sourcePath + " (", 0), 0u) << feedback.warnings[0];
    EXPECT_EQ(feedback.warnings[1].rfind(prefix + job.Images()[29].m_sourcePath + " (", 0), 0u) << feedback.warnings[1];
    EXPECT_TRUE(feedback.Errors().empty());
    // Unreadable headers are warnings, not errors, and the run still counts as completed.
    EXPECT_EQ(outcome, RunOutcome::Completed);
    // The name and numbers after the long private block were found, so reading went on past the
    // first block. IM12 has no study description, hence the two dots in a row.
    EXPECT_EQ(DestNames(job)[12], "BIG_HEADER.MR..1.13.IMA");
    // All forty are copied, the two with unreadable headers included.
    EXPECT_EQ(fixtures::ListTree(dir / "out").size(), 40u);
}

TEST(Walk, UnreadableFilesAmongManyKeepTheirPlaceAndEmptyNameParts)
{
    // Enough images that the headers are read by several threads at once.
    TempDir dir;
    std::vector<fixtures::FileSetImage> images;
    for (int index = 0; index < 60; ++index) {
        // Numbers start at 1 so that a 0 can only mean "not read", even for the first image.
        ImageHeader header = Img("1", std::to_string(index + 1).c_str());
        header.patientName = "PATIENT^" + std::to_string(index);
        images.push_back({"IMAGES\\IM" + std::to_string(index), header});
    }
    fixtures::WriteFileSet(dir / "src", images);
    // Two different failures, far apart in the list: IM17 exists but is not DICOM, and IM41 is
    // gone.
    fixtures::WriteBytes(dir / "src/IMAGES/IM17", "plain text, not DICOM");
    ASSERT_EQ(::unlink((dir / "src/IMAGES/IM41").c_str()), 0);

    CRenameJob job;
    job.Plan(Settings(dir / "src", dir / "out"));
    ASSERT_EQ(job.Images().size(), 60u);
    for (int index = 0; index < 60; ++index) {
        const CImageRecord& image = job.Images()[index];
        // Checked for every index. A result stored in the wrong slot, or a failed image dropped
        // from the list, would shift the paths.
        EXPECT_EQ(image.m_sourcePath, dir / ("src/IMAGES/IM" + std::to_string(index)));
        // A failed read must leave its own record empty and must not pick up a neighbour's values.
        if (index == 17 || index == 41) {
            EXPECT_EQ(DestNames(job)[index], Shown("...0.0.IMA"));
            EXPECT_TRUE(image.m_patientName.empty());
            EXPECT_EQ(image.m_instanceNumber, 0);
        } else {
            // Each patient name carries its index, so a header filed under another image would
            // show here. The caret becomes an underscore.
            EXPECT_EQ(image.m_patientName, "PATIENT_" + std::to_string(index));
            EXPECT_EQ(image.m_instanceNumber, index + 1);
        }
    }
}

// A byte encoding, with or without the file meta group in front. Without that group nothing in the
// file states the encoding, so the reader has to find it out from the data.
struct EncodingCase
{
    fixtures::Encoding encoding;
    bool meta;
};

// These cases have no label, so GoogleTest numbers them; this text tells which encoding a failure
// belongs to.
inline void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << static_cast<int>(c.encoding) << (c.meta ? " with meta header" : " without meta header");
}

class FileEncoding : public ::testing::TestWithParam<EncodingCase>
{};

// Writes the same header in each encoding and expects one and the same name, so any attribute
// misread through byte order or a missing type field would show in it.
TEST_P(FileEncoding, AttributesReadTheSame)
{
    TempDir dir;
    ImageHeader header;
    header.patientName = "ROE^JANE";
    header.modality = "CT";
    header.studyDescription = "Chest";
    header.seriesNumber = "4";
    header.instanceNumber = "17";
    header.seriesDate = "19991231";
    header.encoding = GetParam().encoding;
    header.withMetaHeader = GetParam().meta;
    // The pixel data is 65,536 bytes long, so a reader that needed the whole file before giving
    // any attribute would be caught here.
    header.pixelBytes = 64 * 1024; // well beyond the read limit
    fixtures::WriteFileSet(dir / "src", {{"IM1", header}});
    // The last argument asks for the series date in the name, where 19991231 appears as
    // 1999-12-31. "Chest" comes out in capitals.
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out", true));
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{"ROE_JANE.CT.CHEST.4.17.1999-12-31.IMA"});
}

// Three encodings, each with and without the meta group.
INSTANTIATE_TEST_SUITE_P(All, FileEncoding,
                         ::testing::Values(EncodingCase{fixtures::Encoding::ExplicitLittle, true},
                                           EncodingCase{fixtures::Encoding::ImplicitLittle, true},
                                           EncodingCase{fixtures::Encoding::ExplicitBig, true},
                                           EncodingCase{fixtures::Encoding::ExplicitLittle, false},
                                           EncodingCase{fixtures::Encoding::ImplicitLittle, false},
                                           EncodingCase{fixtures::Encoding::ExplicitBig, false}));

TEST(Walk, DamagedFileGivesWhatWasReadBeforeTheDamage)
{
    TempDir dir;
    ImageHeader header;
    // Large enough that cutting off 5000 bytes ends inside the pixel data and leaves the
    // attributes ahead of it whole.
    header.pixelBytes = 10000;
    fixtures::WriteFileSet(dir / "src", {{"IM1", header}});
    // Cut the file in the middle of its pixel data, the last element.
    ASSERT_EQ(
        ::truncate((dir / "src/IM1").c_str(), static_cast<off_t>(fixtures::ReadBytes(dir / "src/IM1").size() - 5000)),
        0);
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out"));
    // The full name is expected: damage after the naming attributes must not discard what was
    // already read.
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
}

// The same few elements laid out in different file orders, with the name they must still give.
struct LateAttributesCase
{
    const char* label;
    // Elements are already encoded, so the test only has to join them to the file's start.
    std::vector<std::string> early; // elements before the image's position, in file order
    std::vector<std::string> late;  // elements after it, in file order
    bool useDate;
    const char* expectedName;
};

inline void PrintTo(const LateAttributesCase& c, std::ostream* os)
{
    *os << c.label;
}

class HeaderOutOfTagOrder : public ::testing::TestWithParam<LateAttributesCase>
{};

// Headers are parsed only up to the attributes a name needs; a file that
// writes some of them later, out of tag order, must still be read whole.
TEST_P(HeaderOutOfTagOrder, StillGivesTheFullName)
{
    const LateAttributesCase& c = GetParam();
    std::string bytes = RawFileStart();
    for (const std::string& element : c.early)
        bytes += element;
    // In tag order (0020,0032) comes after every attribute a name uses. A reader that stops here
    // as soon as it has passed those tags would miss whatever stands in `late`.
    bytes += RawElement(0x0020, 0x0032, "DS", "0\\0\\0");
    for (const std::string& element : c.late)
        bytes += element;

    TempDir dir;
    fixtures::WriteBytes(dir / "src/IM1", bytes);
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", {Patient({Study({Series({Image("IM1")})})})});
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out", c.useDate));
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{c.expectedName});
}

// Each naming attribute as one encoded element, so a case can put it on either side of the image
// position without changing its value.
const std::string kName = RawElement(0x0010, 0x0010, "PN", "LATE^ONE");
const std::string kModality = RawElement(0x0008, 0x0060, "CS", "MR");
const std::string kStudy = RawElement(0x0008, 0x1030, "LO", "HEAD");
const std::string kSeries = RawElement(0x0020, 0x0011, "IS", "3");
const std::string kInstance = RawElement(0x0020, 0x0013, "IS", "4");
// Used by one case only, the one that asks for the date. Without `useDate` the name has no date
// part.
const std::string kDate = RawElement(0x0008, 0x0021, "DA", "20011231");

// The first case has nothing after the image position and serves as the comparison. "all_late"
// puts everything there and in reverse order as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderOutOfTagOrder,
    ::testing::Values(
        LateAttributesCase{
            "in_tag_order", {kModality, kStudy, kName, kSeries, kInstance}, {}, false, "LATE_ONE.MR.HEAD.3.4.IMA"},
        LateAttributesCase{
            "patient_name_late", {kModality, kStudy, kSeries, kInstance}, {kName}, false, "LATE_ONE.MR.HEAD.3.4.IMA"},
        LateAttributesCase{"series_date_late",
                           {kModality, kStudy, kName, kSeries, kInstance},
                           {kDate},
                           true,
                           "LATE_ONE.MR.HEAD.3.4.2001-12-31.IMA"},
        LateAttributesCase{
            "all_late", {}, {kInstance, kSeries, kName, kStudy, kModality}, false, "LATE_ONE.MR.HEAD.3.4.IMA"}),
    [](const ::testing::TestParamInfo<LateAttributesCase>& param) { return std::string(param.param.label); });

TEST(Walk, EditedSourceFolderIsJoinedToTheIdsOfThePickedDicomDir)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "picked", {{"IM1", {}}});
    RunSettings settings = Settings(dir / "picked", dir / "out");
    // The settings were made for the picked folder, and its DICOMDIR is still the one read. Only
    // the folder in front of the file IDs changes, and it does not exist.
    settings.m_sourceFolder = dir / "edited";
    const RunPlan plan = CRenameJob().Plan(settings);
    // The missing file does not remove the transfer from the plan: its name is made from empty
    // parts.
    ASSERT_EQ(plan.transfers.size(), 1u);
    EXPECT_EQ(plan.transfers[0].sourcePath, dir / "edited/IM1");
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{Shown("...0.0.IMA")}); // nothing there to read
}

TEST(Walk, RecordsBelowTheFourthLevelAreNeverVisited)
{
    TempDir dir;
    DirRecord image = Image("A\\1");
    // Gives the image record a child, which puts a file ID on the fifth level.
    image.children.push_back(DirRecord{"PRIVATE", std::string("DEEP\\1"), {}});
    const WalkResult walked = WalkTree(dir, {Patient({Study({Series({image})})})});
    {
        // The fifth level really is in the file.
        DcmDicomDir written(OFFilename((dir / "src/DICOMDIR").c_str()));
        // Four steps down from the root: patient, study, series, image. Without this check the
        // test would also pass if the writer had dropped the fifth level.
        DcmDirectoryRecord* level4 = written.getRootRecord().getSub(0)->getSub(0)->getSub(0)->getSub(0);
        ASSERT_NE(level4, nullptr);
        ASSERT_EQ(level4->cardSub(), 1u);
    }
    ASSERT_EQ(walked.images.size(), 1u);
    // "DEEP" is absent, so the child gave neither an image nor an entry.
    EXPECT_EQ(walked.sourceEntries, std::vector<std::string>{"A"});
}

#ifndef _WIN32 // POSIX links and pipes; the Windows suite checks reparse points.
TEST(Walk, RecordReachedThroughALinkedFolderIsSkipped)
{
    TempDir dir;
    ImageHeader header;
    header.patientName = "OUTSIDE";
    // Both files are real images with the same header, so the linked folder is the only thing that
    // sets the two records apart.
    fixtures::WriteImage(dir / "elsewhere/IM1", header);
    fixtures::WriteImage(dir / "src/IMAGES/IM1", header);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "src/LINKED").c_str()), 0);
    const WalkResult walked = WalkTree(dir, {Patient({Study({Series({Image("LINKED\\IM1"), Image("IMAGES\\IM1")})})})});
    ASSERT_EQ(walked.images.size(), 1u);
    EXPECT_EQ(walked.images[0].m_sourcePath, dir / "src/IMAGES/IM1");
    // The skipped record comes first in the series, yet it leaves no entry for "LINKED" and does
    // not stop the next one.
    EXPECT_EQ(walked.sourceEntries, (std::vector<std::string>{"IMAGES"}));
}

TEST(Walk, ImagesLookedAtTogetherKeepTheDicomDirOrder)
{
    // Files are found and read by several threads at once. Whatever each
    // finds (a name in another case, a linked folder, no file at all), the
    // records and source entries come out in the DICOMDIR's order.
    TempDir dir;
    // An image's folder is chosen by index % 5, so "LINKED" must stay at position 2 to agree with
    // isLinked below.
    const char* const folders[] = {"A0", "A1", "LINKED", "A2", "A3"};
    const auto isLinked = [](int index) { return index % 5 == 2; };
    // 7 shares no factor with 5, so missing files fall into every folder in turn, the linked one
    // included.
    const auto isMissing = [](int index) { return index % 7 == 3; };
    // As a CD mount may show them, two folders are in lower case on disk. A
    // missing file's ID stays as written: there is nothing to match.
    const auto imagePath = [&](int index, bool asOnDisk) {
        // Index 6 gives "src/a1/IM6" as on disk and "src/A1/IM6" as the DICOMDIR writes it.
        // Folders A0 and A2 read the same either way.
        std::string folder = folders[index % 5];
        if (asOnDisk && (folder == "A1" || folder == "A3"))
            folder[0] = 'a';
        return dir / ("src/" + folder + "/IM" + std::to_string(index));
    };
    std::vector<fixtures::FileSetImage> images;
    for (int index = 0; index < 80; ++index) {
        ImageHeader header = Img("1", std::to_string(index + 1).c_str());
        header.patientName = "PATIENT^" + std::to_string(index);
        images.push_back({std::string(folders[index % 5]) + "\\IM" + std::to_string(index), header});
    }
    fixtures::WriteFileSet(dir / "src", images);
    // Renaming after the file set is written leaves the DICOMDIR with the capital letters while
    // the disk has the small ones.
    ASSERT_EQ(::rename((dir / "src/A1").c_str(), (dir / "src/a1").c_str()), 0);
    ASSERT_EQ(::rename((dir / "src/A3").c_str(), (dir / "src/a3").c_str()), 0);
    // The real folder moves out of the source and a link takes its place, so the files can still
    // be reached through the old name.
    ASSERT_EQ(::rename((dir / "src/LINKED").c_str(), (dir / "elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "src/LINKED").c_str()), 0);
    for (int index = 0; index < 80; ++index) {
        // Files behind the link are left alone, as their records are skipped anyway. Of the 11
        // indexes that count as missing, 17 and 52 are linked, so 9 files are deleted.
        if (isMissing(index) && !isLinked(index)) {
            ASSERT_EQ(::unlink(imagePath(index, true).c_str()), 0);
        }
    }

    const WalkResult walked = DicomDirSource().Walk(Settings(dir / "src", dir / "out"));
    std::vector<std::string> expectedPaths;
    std::vector<std::string> paths;
    // Of 80 records 16 are linked and drop out, which leaves 64 paths. A file that was found takes
    // the folder's case from the disk; a missing one keeps the case of its ID.
    for (int index = 0; index < 80; ++index)
        if (!isLinked(index))
            expectedPaths.push_back(imagePath(index, !isMissing(index)));
    for (const auto& image : walked.images)
        paths.push_back(image.m_sourcePath);
    EXPECT_EQ(paths, expectedPaths);
    for (const auto& image : walked.images) {
        // Takes the index back out of the path, from the digits after the last "IM", because the
        // skipped records mean that positions no longer equal indexes.
        const int index = std::stoi(image.m_sourcePath.substr(image.m_sourcePath.rfind("IM") + 2));
        EXPECT_EQ(image.m_patientName, isMissing(index) ? "" : "PATIENT_" + std::to_string(index)) << index;
    }
    // IM24 and IM31, missing, are the first records under A3 and A1 as written.
    EXPECT_EQ(walked.sourceEntries, (std::vector<std::string>{"A0", "a1", "A2", "a3", "A3", "A1"}));
}

TEST(Walk, OnlyRegularFilesAreRead)
{
    // A pipe would block the reading of its header for ever, and a link could
    // point anywhere: both give a record with nothing read.
    TempDir dir;
    ImageHeader header;
    header.patientName = "OUTSIDE";
    // The link's target is a readable image with the same patient name as REAL. An empty name for
    // LINK therefore means it was not followed, not that there was nothing to read.
    fixtures::WriteImage(dir / "elsewhere/IM1", header);
    fixtures::WriteImage(dir / "src/IMAGES/REAL", header);
    ASSERT_EQ(::mkfifo((dir / "src/IMAGES/PIPE").c_str(), 0600), 0);
    // Here the file itself is the link. Unlike a record reached through a linked folder, which is
    // skipped, this one keeps its place in the result.
    ASSERT_EQ(::symlink((dir / "elsewhere/IM1").c_str(), (dir / "src/IMAGES/LINK").c_str()), 0);
    const WalkResult walked = WalkTree(
        dir, {Patient({Study({Series({Image("IMAGES\\PIPE"), Image("IMAGES\\LINK"), Image("IMAGES\\REAL")})})})});
    // All three records are kept in order, so the pipe and the link show up as images without
    // attributes.
    ASSERT_EQ(walked.images.size(), 3u);
    EXPECT_EQ(walked.images[0].m_patientName, "");
    EXPECT_EQ(walked.images[1].m_patientName, "");
    // REAL comes last: its name proves that the walk got past the pipe and still reads ordinary
    // files.
    EXPECT_EQ(walked.images[2].m_patientName, "OUTSIDE");
}
#endif
