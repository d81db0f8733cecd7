// SPDX-License-Identifier: BSD-3-Clause
// Naming patterns: what is accepted and refused, with the toolkit's own data
// dictionary, and the paths they give to records made by hand.
#include "EngineTestSupport.h"

#include "engine/naming/NamePattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

using enginetest::Shown;

namespace {

// On Windows "\" separates folders too; elsewhere it is a character.
#ifdef _WIN32
constexpr std::size_t kBackslashParts = 2;
#else
// The Backslash case below takes this as its expected part count: a\b{Modality} is one name here,
// but a folder and a file name under _WIN32.
constexpr std::size_t kBackslashParts = 1;
#endif

// Shared by the accepted and the naming cases. It makes four path entries and reads six
// attributes, so records named with it list six values in that order. The numbers are least
// widths: with :3, series 3 gives 003 and series 1234 stays 1234. kPatternNamingCases copies this
// string during static initialisation, which runs from top to bottom within a file, so it must
// stay defined above that array.
const std::string kFolderPerSeries = "{PatientID}/{StudyDate}-{StudyDescription|\"STUDY\"}/"
                                     "{SeriesNumber:3}-{SeriesDescription|\"SERIES\"}/{InstanceNumber:4}.dcm";

} // namespace

namespace {

// One pattern that Parse must accept, with what the result must report about it. The table fills
// the fields by position; the two bools at the end are easy to swap without the compiler noticing.
struct PatternAcceptedCase
{
    // Becomes the last part of the test's name. GoogleTest takes letters, digits and underscores
    // there and refuses duplicates within a table.
    const char* label;
    std::string pattern;
    // The group is in the upper 16 bits and the element in the lower, so (0010,0020) is
    // 0x00100020. The order counts: a record's values are matched to the tags by position.
    std::vector<std::uint32_t> tags;
    // Entries of the path, the file name included: "{Modality}/{StudyDate}/{Modality}" has three,
    // although it reads two attributes.
    std::size_t parts;
    // True as soon as one key reads from group 0010, be it a keyword, a tag such as {0010,1010} or
    // a mere alternative. {PatientToken} does not count, as it reads no attribute.
    bool patientAttribute;
    // {PatientToken} is filled from the record, not from an attribute, so it adds nothing to tags.
    bool patientToken;
};

// GoogleTest finds this by argument-dependent lookup and shows the pattern when a case fails;
// without it the struct would be printed as raw bytes. It must stay in the namespace of the
// struct.
inline void PrintTo(const PatternAcceptedCase& c, std::ostream* os)
{
    *os << c.pattern;
}

class NamePatternAccepted : public ::testing::TestWithParam<PatternAcceptedCase>
{};

} // namespace

// Parses each pattern and compares the answers that need no record: the attributes to read, the
// number of path entries and the two questions about patient data.
TEST_P(NamePatternAccepted, ListsTheAttributesToRead)
{
    const PatternAcceptedCase& c = GetParam();
    // Starts with text so that the check for "" below proves that Parse clears the message on
    // success, and does not merely leave it alone.
    std::string error = "not cleared";
    const std::optional<NamePattern> pattern = NamePattern::Parse(c.pattern, error);
    // ASSERT, not EXPECT: the lines below dereference the optional, which must not happen when it
    // is empty. They use EXPECT, so one run shows each mismatch of a case.
    ASSERT_TRUE(pattern) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(pattern->Tags(), c.tags);
    EXPECT_EQ(pattern->Parts().size(), c.parts);
    EXPECT_EQ(pattern->NamesPatientAttribute(), c.patientAttribute);
    EXPECT_EQ(pattern->UsesPatientToken(), c.patientToken);
}

// Some patterns show how the text is split. Inside quotes, ":", "|" and braces are plain text, so
// 'NO:STUDY|{}' adds neither a key nor a modifier. "{{{Modality}}}" reads as a doubled opening
// brace, the field {Modality} and a doubled closing brace. A drive letter matters at the start
// alone: "x/C:{Modality}" passes here, while "C:{Modality}" is among the refused ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePatternAccepted,
    ::testing::Values(
        PatternAcceptedCase{"FolderPerSeries",
                            kFolderPerSeries,
                            {0x00100020, 0x00080020, 0x00081030, 0x00200011, 0x0008103E, 0x00200013},
                            4,
                            true,
                            false},
        PatternAcceptedCase{"DefaultName", kDefaultNamePattern, {0x00100010, 0x00080060, 0x00081030}, 1, true, false},
        PatternAcceptedCase{"DefaultNameWithDate",
                            kDefaultNamePatternWithDate,
                            {0x00100010, 0x00080060, 0x00081030, 0x00080021},
                            1,
                            true,
                            false},
        // Written as tags, in either case of hexadecimal digits.
        PatternAcceptedCase{"Tags", "{0020,0013}.{0008,103e}", {0x00200013, 0x0008103E}, 1, false, false},
        PatternAcceptedCase{"PatientGroupAsTag", "{0010,1010}", {0x00101010}, 1, true, false},
        // Each attribute once, where it first appears.
        PatternAcceptedCase{
            "RepeatedKeyOnce", "{Modality}/{StudyDate}/{Modality}", {0x00080060, 0x00080020}, 3, false, false},
        PatternAcceptedCase{"AlternativesInOrder",
                            "{StudyDescription|SeriesDescription|ProtocolName|\"X\"}/{SeriesDescription}",
                            {0x00081030, 0x0008103E, 0x00181030},
                            2,
                            false,
                            false},
        PatternAcceptedCase{
            "PatientAttributeAsAlternative", "{StudyDescription|PatientID}", {0x00081030, 0x00100020}, 1, true, false},
        // :auto reads the record's numbers; the same number filled otherwise is read.
        PatternAcceptedCase{"AutoNeedsNoAttribute", "{SeriesNumber:auto}/{InstanceNumber:auto}", {}, 2, false, false},
        PatternAcceptedCase{"AutoAndFilled", "{SeriesNumber:auto}-{SeriesNumber:3}", {0x00200011}, 1, false, false},
        PatternAcceptedCase{"PatientToken", "{PatientToken}/{Modality}", {0x00080060}, 2, false, true},
        PatternAcceptedCase{"QuotesOfBothKinds",
                            "{StudyDescription|'NO:STUDY|{}'}-{Modality|\"it's\"}",
                            {0x00081030, 0x00080060},
                            1,
                            false,
                            false},
        PatternAcceptedCase{"Braces", "{{{Modality}}}.dcm", {0x00080060}, 1, false, false},
        PatternAcceptedCase{"CombinedModifiers",
                            "{StudyDescription:upper:.16}_{AcquisitionNumber:4:.2}",
                            {0x00081030, 0x00200012},
                            1,
                            false,
                            false},
        PatternAcceptedCase{"ModifiersAfterAlternatives", "{EchoNumbers|\"1\":3}", {0x00180086}, 1, false, false},
        PatternAcceptedCase{"LiteralOnly", "images.dcm", {}, 1, false, false},
        // Dots that are not "." or ".." stay; a value is judged when named.
        PatternAcceptedCase{"DotsInParts", ".../..{Modality}/a..b", {0x00080060}, 3, false, false},
        PatternAcceptedCase{"DriveLetterLaterOn", "x/C:{Modality}", {0x00080060}, 2, false, false},
        PatternAcceptedCase{"Backslash", "a\\b{Modality}", {0x00080060}, kBackslashParts, false, false}),
    [](const ::testing::TestParamInfo<PatternAcceptedCase>& param) { return param.param.label; });

namespace {

// One pattern that Parse must refuse, with fragments of the message it must give. Fragments leave
// the wording around them free to change.
struct PatternRefusedCase
{
    const char* label;
    std::string pattern;
    std::vector<std::string> words; // the message holds each
};

inline void PrintTo(const PatternRefusedCase& c, std::ostream* os)
{
    *os << c.pattern;
}

class NamePatternRefused : public ::testing::TestWithParam<PatternRefusedCase>
{};

} // namespace

// A refusal has two halves: no pattern comes back, and the message names the trouble, mostly by
// quoting the field or the text at fault.
TEST_P(NamePatternRefused, SaysWhy)
{
    const PatternRefusedCase& c = GetParam();
    // Empty at first, so a refusal without a message fails in the loop below; each case lists at
    // least one word to find.
    std::string error;
    const std::optional<NamePattern> pattern = NamePattern::Parse(c.pattern, error);
    EXPECT_FALSE(pattern);
    // The message must stay on a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // EXPECT inside the loop reports each missing fragment together with the full message, not
    // just the first one.
    for (const std::string& word : c.words)
        EXPECT_NE(error.find(word), std::string::npos) << "\"" << word << "\" not in: " << error;
}

// Keywords depend on case, unlike the hexadecimal digits of a tag, and a near miss gets a
// suggestion. In {a"|"b} the quote opens inside the key, so the bar belongs to the quoted text and
// separates nothing. A backslash or a drive at the start is refused on each platform, even where
// "\" does not separate folders. "//" breaks several rules at once; the message expected is the
// one about its start.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePatternRefused,
    ::testing::Values(
        PatternRefusedCase{"Empty", "", {"empty"}},
        PatternRefusedCase{"UnknownKeyword",
                           "{PatientID}/{PatientsName}.dcm",
                           {"unknown attribute", "{PatientsName}", "did you mean PatientName?"}},
        PatternRefusedCase{
            "KeywordInAnotherCase", "{seriesdescription}", {"unknown attribute", "did you mean SeriesDescription?"}},
        PatternRefusedCase{"TokenInAnotherCase", "{patientToken}", {"did you mean PatientToken?"}},
        PatternRefusedCase{"UnknownKeywordAsAlternative",
                           "{StudyDescription|SeriesDescriptin|\"X\"}",
                           {"\"SeriesDescriptin\"", "did you mean SeriesDescription?"}},
        PatternRefusedCase{"LoneClosingBrace", "a}b", {"\"}\"", "character 2", "}}"}},
        // Counted in characters, not bytes.
        PatternRefusedCase{"LoneClosingBraceAfterUmlaut", "\xC3\xBC}", {"character 2"}},
        PatternRefusedCase{"UnclosedBrace", "x/{PatientID", {"not closed", "{PatientID"}},
        PatternRefusedCase{"BraceInsideField", "{Patient{ID}", {"not closed", "{Patient{"}},
        PatternRefusedCase{"UnclosedQuote", "{StudyDescription|\"none}", {"quoted text is not closed"}},
        PatternRefusedCase{"EmptyKey", "{}", {"empty key", "{}"}},
        PatternRefusedCase{"EmptyAlternative", "{Modality|}", {"empty key", "{Modality|}"}},
        PatternRefusedCase{"UnknownModifier", "{Modality:lower}", {"unknown modifier \"lower\"", "{Modality:lower}"}},
        PatternRefusedCase{"MissingModifier", "{Modality:}", {"missing modifier", "{Modality:}"}},
        PatternRefusedCase{"ZeroFill", "{SeriesNumber:0}", {"bad number \"0\"", "{SeriesNumber:0}"}},
        PatternRefusedCase{"FillNotANumber", "{SeriesNumber:3x}", {"bad number \"3x\""}},
        PatternRefusedCase{"FillTooWide", "{SeriesNumber:1000}", {"bad number \"1000\""}},
        PatternRefusedCase{"KeepWithoutCount", "{StudyDescription:.}", {"bad number \".\""}},
        PatternRefusedCase{"KeepNothing", "{StudyDescription:.0}", {"bad number \".0\""}},
        PatternRefusedCase{"AutoOnAnotherKey", "{AcquisitionNumber:auto}", {":auto", "{AcquisitionNumber:auto}"}},
        PatternRefusedCase{"AutoWithAlternatives", "{InstanceNumber|\"0\":auto}", {":auto"}},
        PatternRefusedCase{"AlternativeAfterModifier", "{Modality:upper|\"X\"}", {"before the modifiers"}},
        PatternRefusedCase{"QuoteInsideKey", "{Study\"x\"}", {"stand alone", "{Study\"x\"}"}},
        PatternRefusedCase{"QuotedAfterKey", "{a\"|\"b}", {"stand alone"}},
        PatternRefusedCase{"ShortTag", "{20,13}", {"unknown attribute \"20,13\"", "gggg,eeee"}},
        PatternRefusedCase{
            "TextAfterQuote", "{StudyDescription|\"a\"b}", {"closing quote", "{StudyDescription|\"a\"b}"}},
        PatternRefusedCase{"ParentFolder", "../{Modality}", {"\"..\""}},
        PatternRefusedCase{"ParentFolderInside", "{Modality}/../x", {"\"..\""}},
        PatternRefusedCase{"CurrentFolder", "{Modality}/./x", {"\".\""}},
        PatternRefusedCase{"LastPartDotDot", "{Modality}/..", {"\"..\""}},
        PatternRefusedCase{"Absolute", "/{Modality}", {"starts with \"/\""}},
        PatternRefusedCase{"AbsoluteBackslash", "\\{Modality}", {"starts with \"\\\""}},
        PatternRefusedCase{"Drive", "C:{Modality}", {"drive \"C:\""}},
        PatternRefusedCase{"LowerCaseDrive", "d:/x", {"drive \"d:\""}},
        PatternRefusedCase{"EmptyFolder", "{Modality}//x", {"empty folder name", "//"}},
        PatternRefusedCase{"TrailingSeparator", "{Modality}/", {"ends with \"/\""}},
        PatternRefusedCase{"OnlySeparators", "//", {"starts with \"/\""}}),
    [](const ::testing::TestParamInfo<PatternRefusedCase>& param) { return param.param.label; });

namespace {

// A record as the header reader leaves it: the pattern's values in the
// order of its Tags(); the numbers and the patient token where the run
// puts them.
CImageRecord Image(std::vector<std::string> values, std::int32_t series = 0, std::int32_t instance = 0,
                   std::string token = "")
{
    CImageRecord image;
    // Matched to Tags() by position: for "{InstanceNumber}-{Modality}" the instance number comes
    // first. A list that is too short, even an empty one, counts as empty values and lets the
    // alternatives step in.
    image.m_attributeValues = std::move(values);
    // Read by :auto alone. {SeriesNumber:3} takes its number from the attribute values, so a case
    // that uses both forms has to set both places. The same goes for the instance number.
    image.m_seriesNumber = series;
    image.m_instanceNumber = instance;
    // This is what {PatientToken} inserts; {PatientName} takes its text from the attribute values
    // instead.
    image.m_patientName = std::move(token);
    return image;
}

// A limit counted in UTF-8 bytes. With Bytes(10), ".dcm" leaves six bytes, which hold two of the
// three-byte Japanese characters in MultibyteInBytes.
platform::NameLimit Bytes(std::size_t length)
{
    return platform::NameLimit{length, platform::NameUnit::Bytes};
}

// A limit counted in UTF-16 units. With Utf16(10), ".dcm" leaves six units: six Japanese
// characters of one unit each, but three of those beyond U+FFFF, which take two.
platform::NameLimit Utf16(std::size_t length)
{
    return platform::NameLimit{length, platform::NameUnit::Utf16Units};
}

// A pattern, the records of one run and the paths they must get. Cases that need no special limit
// or suffix leave the last two fields to their defaults.
struct PatternNamingCase
{
    const char* label;
    std::string pattern;
    // Named together, since :auto depends on the whole run. In the Auto case the largest series is
    // 12, so series 2 gives 02; series 12 goes up to instance 100, so its instance 7 gives 007,
    // while series 2 ends at 10 and its instance 5 gives 05.
    std::vector<CImageRecord> images;
    // One path for each image, in the order of the images.
    std::vector<std::string> expected;
    // Applies to each entry of a path, not to the path as a whole. In FitsInBytes the limit is 20:
    // "DOE", two dots, "007" and ".dcm" take 12 bytes, so the description keeps 8, "A VERY L".
    platform::NameLimit limit = Bytes(255);
    // Pairs an image's index, counted from 0, with the text added to its file name. The suffix
    // counts towards the limit but is not cut: with Bytes(12), "_ABC123" and ".dcm" take 11 bytes
    // and leave one letter of LONGDESCRIPTION.
    NameSuffixes suffixes = {};
};

inline void PrintTo(const PatternNamingCase& c, std::ostream* os)
{
    *os << c.pattern;
}

class NamePatternNaming : public ::testing::TestWithParam<PatternNamingCase>
{};

} // namespace

// Takes a case the whole way: Parse reads the pattern, a PatternNamingRule is built from it, and
// Name gives the paths for the list of records.
TEST_P(NamePatternNaming, GivesThesePaths)
{
    const PatternNamingCase& c = GetParam();
    std::string error;
    // Not const, because the pattern is moved into the rule below and is not used again
    // afterwards.
    std::optional<NamePattern> pattern = NamePattern::Parse(c.pattern, error);
    ASSERT_TRUE(pattern) << error;
    const PatternNamingRule rule(std::move(*pattern));
    // Compares the whole list at once, so a missing, extra or misplaced path fails as well as a
    // wrong one.
    EXPECT_EQ(rule.Name(c.images, c.limit, c.suffixes), c.expected);
}

// Cutting goes one character at a time from the longest text, and from the later one when two are
// equal. In LongestGivesFirst two texts of 10, a dot and ".dcm" make 25 bytes against 20: five
// characters go, three from the second text and two from the first, leaving 7 and 8. :date puts
// hyphens after the fourth and the sixth character whatever they are, so "2024.1" gives
// "2024-.1-", but an empty date stays empty. A fill leaves the sign out of the width: -5 with :3
// is -005.
const PatternNamingCase kPatternNamingCases[] = {
    {"FolderPerSeries",
     kFolderPerSeries,
     {Image({"ID7", "20240131", "Head", "3", "AX T1", "12"}), Image({"ID7", "20240131", "", " 14 ", "", "7"}),
      Image({"ID7", "20240131", "Head", "1234", "Sag: T2*", "1"})},
     {"ID7/20240131-Head/003-AX T1/0012.dcm", "ID7/20240131-STUDY/014-SERIES/0007.dcm",
      "ID7/20240131-Head/1234-Sag_ T2_/0001.dcm"}},
    // The first value that is not empty; a short list of values is a header without them.
    {"Alternatives",
     "{StudyDescription|SeriesDescription|\"NONE\"}.dcm",
     {Image({"HEAD", "AX"}), Image({"", "AX T1"}), Image({"", ""}), Image({})},
     {"HEAD.dcm", "AX T1.dcm", "NONE.dcm", "NONE.dcm"}},
    // Numbers are read as the toolkit reads them; one that is not there counts as empty.
    {"Numbers",
     "{InstanceNumber|\"X\"}",
     {Image({" 7 "}), Image({"+0012"}), Image({"-3"}), Image({"abc"}), Image({""}), Image({"99999999999"})},
     {"7", "12", "-3", "X", "X", "99999999999"}},
    {"BinaryNumbers", "{Rows}x{Columns:4}", {Image({"512", "64"})}, {"512x0064"}},
    {"Fill",
     "{SeriesNumber:3}-{InstanceNumber:4}",
     {Image({"7", "12"}), Image({"1234", "5"}), Image({"-5", "0"})},
     {"007-0012", "1234-0005", "-005-0000"}},
    // A text of digits is filled too; other text stays as it is.
    {"FillText", "{StudyID:5}", {Image({"42"}), Image({"A1"})}, {"00042", "A1"}},
    {"FillTag", "{0020,0013:4}", {Image({" 12 "})}, {"0012"}},
    // As the default name fills them: the run's largest series, the largest instance of each series.
    {"Auto",
     "{SeriesNumber:auto}/{InstanceNumber:auto}.dcm",
     {Image({}, 2, 5), Image({}, 12, 100), Image({}, 2, 10), Image({}, 12, 7), Image({}, 0, 0)},
     {"02/05.dcm", "12/100.dcm", "02/10.dcm", "12/007.dcm", "00/0.dcm"}},
    {"KeepWholeCharacters",
     "{PatientName:.3}_{StudyDescription:.2}",
     {Image({"M\xC3\xBCller", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA"}), Image({"Li", "\xF0\x9D\x84\x9Ex"})},
     {"M\xC3\xBCl_\xE5\xB1\xB1\xE7\x94\xB0", "Li_\xF0\x9D\x84\x9Ex"}},
    {"UpperOnlyWhereAsked",
     "{StudyDescription:upper}-{SeriesDescription}",
     {Image({"M\xC3\xBCller kopf \xCE\xB4", "Axial t1"})},
     {"M\xC3\x9CLLER KOPF \xCE\x94-Axial t1"}},
    {"ModifiersInOrder",
     "{StudyDescription:.3:upper}-{SeriesDescription:upper:.3}-{ProtocolName|\"none\":upper:.2}",
     {Image({"abcdef", "ghijkl", ""})},
     {"ABC-GHI-NO"}},
    {"LiteralAlternativeIsNotFilled",
     "{SeriesNumber|\"7\":3}-{StudyDate|\"none\":date}",
     {Image({"", ""})},
     {"7-none"}},
    // The date as the default name writes it, not cleaned; other values are.
    {"Date",
     "{StudyDate:date}_{StudyDate}",
     {Image({"20240131"}), Image({"2024.1"}), Image({""})},
     {"2024-01-31_20240131", "2024-.1-_2024_1", "_"}},
    {"Cleaned", "{StudyDescription}", {Image({"a.b:c*d?e^f"})}, {"a_b_c_d_e_f"}},
    // A value never makes a folder.
    {"SeparatorsInValues",
     "{PatientToken}/{StudyDate:date}",
     {Image({"2024/1\\3"}, 0, 0, "a/b\\c")},
     {"a_b_c/2024-_1-_3"}},
    {"ValuesThatMakeDots",
     "{PatientToken}/{StudyDescription}.{SeriesDescription}/{Modality|\"..\"}",
     {Image({"", "", ""}, 0, 0, ".."), Image({"", "", ""}, 0, 0, ".")},
     {"_/_/_", "_/_/_"}},
    {"EmptyFolder", "{StudyDescription}/{Modality}", {Image({"", "MR"})}, {"_/MR"}},
    {"TrailingDotsAndSpaces",
     "{PatientToken}/{StudyDescription}/x{PatientToken}",
     {Image({"HEAD "}, 0, 0, "abc."), Image({"a "}, 0, 0, ". .")},
     {"abc_/HEAD_/xabc_", "___/a_/x___"}},
    {"DeviceNames",
     "{StudyDescription}/{SeriesDescription}.dcm",
     {Image({"con", "NUL"}), Image({"COM1", "lpt9"}), Image({"AUX ", "CONSOLE"})},
     {"con_/NUL_.dcm", "COM1_/lpt9_.dcm", "AUX__/CONSOLE.dcm"}},
    {"DeviceNameInTheLiteral", "{Modality}/PRN.dcm", {Image({"MR"})}, {"MR/PRN_.dcm"}},
    {"NotHidden", "{PatientToken}/x", {Image({}, 0, 0, ".hidden")}, {Shown(".hidden") + "/x"}},
    // Before the extension the pattern writes; at the end otherwise. Only the file's own name gets it.
    {"SuffixBeforeExtension",
     "{Modality}.x/{InstanceNumber:4}.dcm",
     {Image({"MR", "1"}), Image({"MR", "2"})},
     {"MR.x/0001_ABC123.dcm", "MR.x/0002.dcm"},
     Bytes(255),
     {{0, "_ABC123"}}},
    {"SuffixAtTheEnd", "{InstanceNumber:4}", {Image({"1"})}, {"0001_ABC123"}, Bytes(255), {{0, "_ABC123"}}},
    {"SuffixAfterADotOfAValue",
     "{PatientToken}",
     {Image({}, 0, 0, "a.b")},
     {"a.b_ABC123"},
     Bytes(255),
     {{0, "_ABC123"}}},
    // Fitting: the longest text value gives characters from its end.
    {"FitsInBytes",
     "{PatientName}.{SeriesDescription}.{SeriesNumber:3}.dcm",
     {Image({"DOE", "A VERY LONG SERIES DESCRIPTION", "7"}), Image({"DOE", "SHORT", "7"})},
     {"DOE.A VERY L.007.dcm", "DOE.SHORT.007.dcm"},
     Bytes(20)},
    {"LongestGivesFirst",
     "{PatientName}.{SeriesDescription}.dcm",
     {Image({"ABCDEFGHIJ", "KLMNOPQRST"}), Image({"ABCDEFGHIJKLMN", "KLM"})},
     {"ABCDEFGH.KLMNOPQ.dcm", "ABCDEFGHIJKL.KLM.dcm"},
     Bytes(20)},
    {"FitsAfterUpperCasing", "{StudyDescription:upper}.dcm", {Image({"m\xC3\xBCller"})}, {"M\xC3\x9CL.dcm"}, Bytes(8)},
    {"EachEntryFitsAlone",
     "{StudyDescription}/{InstanceNumber:4}.dcm",
     {Image({"ABCDEFGHIJK", "1"})},
     {"ABCDEFGH/0001.dcm"},
     Bytes(8)},
    {"MultibyteInBytes",
     "{SeriesDescription}.dcm",
     {Image({"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD"})},
     {"\xE6\x97\xA5\xE6\x9C\xAC.dcm"},
     Bytes(10)},
    {"MultibyteInUtf16Units",
     "{SeriesDescription}.dcm",
     {Image({"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"}),
      Image({"\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E"})},
     {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9.dcm",
      "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E.dcm"},
     Utf16(10)},
    // Numbers, dates, the token, the pattern's text and the suffix stay whole.
    {"OnlyTextValuesAreCut",
     "{PatientToken}{SeriesNumber:4}{StudyDate:date}{SeriesDescription}x",
     {Image({"7", "20240131", "LONG DESCRIPTION"}, 0, 0, "TOKEN")},
     {"TOKEN00072024-01-31LOx"},
     Bytes(22)},
    {"SuffixStaysWhole",
     "{SeriesDescription}.dcm",
     {Image({"LONGDESCRIPTION"})},
     {"L_ABC123.dcm"},
     Bytes(12),
     {{0, "_ABC123"}}},
    // An entry that cannot fit even without its text values comes back whole.
    {"CannotFit",
     "{SeriesNumber:12}-{SeriesDescription}.dcm/x",
     {Image({"1", "ABC"})},
     {"000000000001-ABC.dcm/x"},
     Bytes(10)},
};

// The prefix makes the suite "Cases/NamePatternNaming", so the plain TEST below, which uses the
// bare name, is a suite of its own and does not use the fixture.
INSTANTIATE_TEST_SUITE_P(Cases, NamePatternNaming, ::testing::ValuesIn(kPatternNamingCases),
                         [](const ::testing::TestParamInfo<PatternNamingCase>& param) { return param.param.label; });

// The default name written as a pattern names records as the default rule does.
TEST(NamePatternNaming, DefaultPatternsNameAsTheDefaultRule)
{
    // Runs both default names, without and with the date, since each has its own pattern constant
    // and its own setting of SeriesNamingRule.
    for (const bool useDate : {false, true}) {
        // Adds the flag to any failure message in this round, which would otherwise not tell the
        // two rounds apart.
        SCOPED_TRACE(useDate);
        std::string error;
        std::optional<NamePattern> pattern =
            NamePattern::Parse(useDate ? kDefaultNamePatternWithDate : kDefaultNamePattern, error);
        ASSERT_TRUE(pattern) << error;
        ImageList images;
        // Chosen so that both widths matter: the largest series is 12, so series 3 becomes 03, and
        // series 3 reaches instance 120, so its instance 7 becomes 007. Series 1 and 12 keep
        // instance numbers of one digit.
        const std::pair<std::int32_t, std::int32_t> numbers[] = {{1, 1}, {12, 4}, {3, 120}, {3, 7}};
        for (const auto& [series, instance] : numbers) {
            // Values as a header holds them, not yet cleaned, in the order of the pattern's tags:
            // patient name, modality, study description, series date. The pattern without the date
            // has three tags, so the fourth value must make no difference to it.
            CImageRecord image = Image({"Doe^John", "MR", "Head w/o", "20000131"}, series, instance);
            // The default rule works from these fields, which hold the same texts already cleaned
            // and the date with its hyphens. The pattern has to do that work itself on the values
            // above; equal names show that both ways agree.
            image.m_patientName = "Doe_John";
            image.m_modality = "MR";
            image.m_studyDescription = "Head w_o";
            image.m_seriesDate = "2000-01-31";
            images.push_back(image);
        }
        // Index 2 is series 3, instance 120. One suffix among four images also shows that both
        // rules give it to the same image and leave the others alone.
        const NameSuffixes suffixes = {{2, "_ABC123"}};
        // Compares the two rules with each other, not with names written out here, so a change to
        // the default name has to reach the pattern constants too.
        EXPECT_EQ(PatternNamingRule(std::move(*pattern)).Name(images, Bytes(255), suffixes),
                  SeriesNamingRule(useDate).Name(images, Bytes(255), suffixes));
    }
}

namespace {

// One path checked against a limit. There is no label, so GoogleTest numbers these cases from 0,
// and inserting one shifts the names of those after it.
struct PatternFitsCase
{
    std::string path;
    platform::NameLimit limit;
    // An entry exactly as long as the limit still fits.
    bool fits;
};

// Prints the length but not the unit; the two cases with the same path are told apart by their
// lengths, 5 and 3.
inline void PrintTo(const PatternFitsCase& c, std::ostream* os)
{
    *os << c.path << " " << c.limit.maxLength;
}

class NamePatternFitsLimit : public ::testing::TestWithParam<PatternFitsCase>
{};

} // namespace

// FitsLimit is called on the class itself, so a path can be checked without a pattern or a rule
// object.
TEST_P(NamePatternFitsLimit, ChecksEveryEntry)
{
    EXPECT_EQ(PatternNamingRule::FitsLimit(GetParam().path, GetParam().limit), GetParam().fits);
}

// The first path is 14 bytes long and passes a limit of 6, because its longest entry, "gh.dcm",
// has exactly 6. The next two have an entry of 7, once as the first folder and once as the file
// name, so checking one end of the path would not be enough. The last path has two characters of
// two units each, four against a limit of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePatternFitsLimit,
    ::testing::Values(PatternFitsCase{"abcd/ef/gh.dcm", Bytes(6), true},
                      PatternFitsCase{"abcdefg/ef/gh.dcm", Bytes(6), false},
                      PatternFitsCase{"abcd/ef/ghi.dcm", Bytes(6), false}, PatternFitsCase{"a", Bytes(1), true},
                      // Three characters: six bytes, three UTF-16 units; one beyond U+FFFF takes two.
                      PatternFitsCase{"\xC3\xBC\xC3\xBC\xC3\xBC", Bytes(5), false},
                      PatternFitsCase{"\xC3\xBC\xC3\xBC\xC3\xBC", Utf16(3), true},
                      PatternFitsCase{"x/\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E", Utf16(3), false}));

namespace {

// A pattern and what DefaultForm must say of it.
struct PatternDefaultFormCase
{
    const char* label;
    std::string pattern;
    // Three answers: false is the default name without the date, true the one with it, and nullopt
    // any other pattern. An optional that holds false still tests as true in a condition, so code
    // asking about the date has to look at the value inside.
    std::optional<bool> form;
};

inline void PrintTo(const PatternDefaultFormCase& c, std::ostream* os)
{
    *os << c.pattern;
}

class NamePatternDefaultForm : public ::testing::TestWithParam<PatternDefaultFormCase>
{};

} // namespace

// Parse has to succeed for each of these, the patterns that are not a default name included; what
// differs is the answer of DefaultForm.
TEST_P(NamePatternDefaultForm, TellsTheDefaultNames)
{
    std::string error;
    const std::optional<NamePattern> pattern = NamePattern::Parse(GetParam().pattern, error);
    ASSERT_TRUE(pattern) << error;
    // Compares optional with optional, so nullopt and false count as different answers.
    EXPECT_EQ(pattern->DefaultForm(), GetParam().form);
}

// The comparison is of what was parsed, not of the text: {0010,0010} is the same key as
// {PatientName}. Each nullopt case departs from a default name in one respect, such as the case of
// the extension, a fixed width instead of :auto, an alternative or a folder in front. The
// StudyDate case has the shape of the dated name, but that one reads the series date, (0008,0021),
// not (0008,0020).
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePatternDefaultForm,
    ::testing::Values(
        PatternDefaultFormCase{"Default", kDefaultNamePattern, false},
        PatternDefaultFormCase{"DefaultWithDate", kDefaultNamePatternWithDate, true},
        // The same structure written otherwise is the same pattern.
        PatternDefaultFormCase{"PatientNameAsTag",
                               "{0010,0010:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.IMA",
                               false},
        PatternDefaultFormCase{"ExtensionInLowerCase",
                               "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.ima",
                               std::nullopt},
        PatternDefaultFormCase{"FixedWidth",
                               "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:3}."
                               "{InstanceNumber:auto}.IMA",
                               std::nullopt},
        PatternDefaultFormCase{"StudyDate",
                               "{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.{StudyDate:date}.IMA",
                               std::nullopt},
        PatternDefaultFormCase{
            "WithAlternative",
            "{PatientName|\"X\":upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
            "{InstanceNumber:auto}.IMA",
            std::nullopt},
        PatternDefaultFormCase{"InAFolder",
                               "x/{PatientName:upper}.{Modality:upper}.{StudyDescription:upper}.{SeriesNumber:auto}."
                               "{InstanceNumber:auto}.IMA",
                               std::nullopt}),
    [](const ::testing::TestParamInfo<PatternDefaultFormCase>& param) { return param.param.label; });
