// SPDX-License-Identifier: BSD-3-Clause
// Output names: cleaning, zero-filling, the survey of series and instance
// numbers, and the name forms, on real files read back through the engine.
#include "EngineTestSupport.h"

#include "engine/header/ImageValues.h"
#include "engine/naming/NameText.h"
#include "engine/naming/OutputNameForm.h"

#include <gtest/gtest.h>

#include <climits>

using namespace engine;

using namespace enginetest;
using fixtures::FileSetImage;
using fixtures::ImageHeader;
using fixtures::TempDir;

struct CleanCase
{
    std::string text;
    std::string expected;
};

inline void PrintTo(const CleanCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class CleanNameComponentTable : public ::testing::TestWithParam<CleanCase>
{};

TEST_P(CleanNameComponentTable, ReplacesExactlyTheCleaningSet)
{
    std::string text = GetParam().text;
    CleanNameComponent(text);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CleanNameComponentTable,
    ::testing::Values(CleanCase{"ABC^DEF", "ABC_DEF"}, CleanCase{"A.B", "A_B"}, CleanCase{"a/b\\c", "a_b_c"},
                      CleanCase{"X-RAY 1", "X-RAY 1"}, CleanCase{".^\\/:*?\"<>|,~`'&+%#@!$", std::string(22, '_')},
                      // Everything outside the set stays, including control characters and high bytes.
                      CleanCase{" -_=;()[]{}\t\x01", " -_=;()[]{}\t\x01"},
                      CleanCase{"\xDC\xFC\x80\xFF", "\xDC\xFC\x80\xFF"}, CleanCase{"", ""},
                      CleanCase{std::string("A\0.B", 4), std::string("A\0_B", 4)}));

TEST(CleanNameComponent, LeavesMultibyteCharactersWholeInUtf8)
{
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    std::string text = "M\xC3\x9C"
                       "LLER.\xE5\xB1\xB1/\xE7\x94\xB0";
    CleanNameComponent(text);
    EXPECT_EQ(text, "M\xC3\x9C"
                    "LLER_\xE5\xB1\xB1_\xE7\x94\xB0");
}

struct UpperCaseCase
{
    const char* label;
    std::string text;
    std::string expected;
};

inline void PrintTo(const UpperCaseCase& c, std::ostream* os)
{
    *os << c.label;
}

class UpperCaseTable : public ::testing::TestWithParam<UpperCaseCase>
{};

// Names are upper-cased by Unicode's one-to-one mappings, the same whatever
// the locale: under LC_ALL=C too, not only in a UTF-8 locale.
TEST_P(UpperCaseTable, SameInEveryLocale)
{
    for (const char* name : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(name);
        ScopedLocale locale(name);
        ASSERT_TRUE(locale.ok());
        EXPECT_EQ(nametext::UpperCase(GetParam().text), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpperCaseTable,
    ::testing::Values(
        UpperCaseCase{"AsciiLettersOnly", "doe^john-2.mr.head w/o_01.ima", "DOE^JOHN-2.MR.HEAD W/O_01.IMA"},
        UpperCaseCase{"Latin1Letters", "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
        UpperCaseCase{"Latin1Name", "Müller_Jérôme", "MÜLLER_JÉRÔME"},
        // ß has only the two-letter upper case SS, so it keeps its form.
        UpperCaseCase{"SharpSStays", "Straße", "STRAßE"},
        // Ÿ lies outside Latin-1; the name stays UTF-8 and gets it.
        UpperCaseCase{"YDiaeresisLeavesLatin1", "L'Haÿ", "L'HAŸ"},
        // Final sigma too, and letters with tonos keep it.
        UpperCaseCase{"Greek", "Διονυσιος ς Γιάννης", "ΔΙΟΝΥΣΙΟΣ Σ ΓΙΆΝΝΗΣ"},
        UpperCaseCase{"Cyrillic", "Иванов Ёжиков", "ИВАНОВ ЁЖИКОВ"},
        UpperCaseCase{"JapaneseUnchanged", "山田_太郎=やまだ_たろう=ﾔﾏﾀﾞ", "山田_太郎=やまだ_たろう=ﾔﾏﾀﾞ"},
        UpperCaseCase{"FullwidthLatin", "ｙａｍａｄａ", "ＹＡＭＡＤＡ"},
        // i gives I in every language; dotless ı gives I; İ is upper case already.
        UpperCaseCase{"TurkishI", "istanbul Kılıç İpek", "ISTANBUL KILIÇ İPEK"},
        UpperCaseCase{"TitleCaseDigraph", "ǆ ǅ", "Ǆ Ǆ"},
        // ȿ (two bytes) gives Ȿ (three bytes); ı (two) gives I (one).
        UpperCaseCase{"LengthInBytesChanges", "ȿı", "ⱾI"},
        UpperCaseCase{"OutsideTheBasicPlane", "\U00010428\U0001E922", "\U00010400\U0001E900"},
        // Latin-1 bytes, a lone lead byte, an overlong "/", a surrogate, a cut-off character.
        UpperCaseCase{"InvalidBytesStay",
                      "m\xFCller\xC3 \xC0\xAF"
                      "a\xED\xA0\x80"
                      "b\xE5\xB1",
                      "M\xFCLLER\xC3 \xC0\xAF"
                      "A\xED\xA0\x80"
                      "B\xE5\xB1"},
        UpperCaseCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<UpperCaseCase>& param) { return param.param.label; });

struct PadCase
{
    std::int32_t value;
    std::int32_t reference;
    const char* expected;
};

inline void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << c.value << " " << c.reference;
}

class PadNumberTable : public ::testing::TestWithParam<PadCase>
{};

TEST_P(PadNumberTable, FillsToTheReferenceWidth)
{
    EXPECT_EQ(PadNumber(GetParam().value, GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, PadNumberTable,
                         ::testing::Values(PadCase{5, 5, "5"}, PadCase{5, 10, "05"}, PadCase{7, 120, "007"},
                                           PadCase{123, 9, "123"}, PadCase{0, 0, "0"}, PadCase{-5, 100, "0-5"},
                                           PadCase{-12, -5, "-12"}, PadCase{INT_MIN, INT_MAX, "-2147483648"},
                                           PadCase{1, INT_MIN, "00000000001"}, PadCase{INT_MAX, 1, "2147483647"}));

namespace {

ImageHeader WorkedExample(const char* series, const char* instance)
{
    ImageHeader header;
    header.patientName = "ABC^DEF";
    header.modality = "MR";
    header.studyDescription = "Head w/o";
    header.seriesNumber = series;
    header.instanceNumber = instance;
    header.seriesDate = "20000131";
    return header;
}

} // namespace

TEST(Naming, WorkedExampleGivesTheDocumentedNameAndPath)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"A\\1", WorkedExample("1", "1")},
                                         {"A\\2", WorkedExample("12", "4")},
                                         {"A\\3", WorkedExample("3", "120")},
                                         {"A\\4", WorkedExample("3", "7")}});
    for (bool useDate : {true, false}) {
        SCOPED_TRACE(useDate);
        CRenameJob job;
        job.Plan(Settings(dir / "src", dir / "OUT", useDate));
        ASSERT_EQ(job.Images().size(), 4u);
        const CImageRecord& record = job.Images()[3];
        EXPECT_EQ(record.m_patientName, "ABC_DEF");
        EXPECT_EQ(record.m_modality, "MR");
        EXPECT_EQ(record.m_studyDescription, "Head w_o"); // only the built name is upper-cased
        EXPECT_EQ(record.m_seriesNumber, 3);
        EXPECT_EQ(record.m_instanceNumber, 7);
        EXPECT_EQ(record.m_seriesDate, useDate ? "2000-01-31" : "");
        EXPECT_EQ(record.m_destPath, dir / (useDate ? "OUT/ABC_DEF.MR.HEAD W_O.03.007.2000-01-31.IMA"
                                                    : "OUT/ABC_DEF.MR.HEAD W_O.03.007.IMA"));
        const SeriesSurvey survey = CollectSeriesMax(job.Images());
        EXPECT_EQ(survey.maxSeries, 12);
        ASSERT_EQ(survey.seriesMax.size(), 3u);
        const std::pair<int, int> maxima[] = {{1, 1}, {12, 4}, {3, 120}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(survey.seriesMax[i].seriesNumber, maxima[i].first);
            EXPECT_EQ(survey.seriesMax[i].maxInstance, maxima[i].second);
        }
    }
}

// The rule alone, on records made by hand: the series number is zero-filled
// to the run's largest, the instance number to the largest of its series.
TEST(Naming, RuleNamesRecordsAsValues)
{
    const std::pair<std::int32_t, std::int32_t> numbers[] = {{1, 1}, {12, 4}, {3, 120}, {3, 7}};
    ImageList images;
    for (const auto& [series, instance] : numbers) {
        CImageRecord image;
        image.m_patientName = "ABC_DEF";
        image.m_modality = "MR";
        image.m_studyDescription = "Head w_o";
        image.m_seriesDate = "2000-01-31";
        image.m_seriesNumber = series;
        image.m_instanceNumber = instance;
        images.push_back(image);
    }
    const platform::NameLimit limit{255, platform::NameUnit::Bytes};
    EXPECT_EQ(SeriesNamingRule(false).Name(images, limit),
              (std::vector<std::string>{"ABC_DEF.MR.HEAD W_O.01.1.IMA", "ABC_DEF.MR.HEAD W_O.12.4.IMA",
                                        "ABC_DEF.MR.HEAD W_O.03.120.IMA", "ABC_DEF.MR.HEAD W_O.03.007.IMA"}));
    EXPECT_EQ(SeriesNamingRule(true).Name(images, limit)[3], "ABC_DEF.MR.HEAD W_O.03.007.2000-01-31.IMA");
    EXPECT_TRUE(SeriesNamingRule(false).Name(ImageList(), limit).empty());
}

TEST(Naming, DestinationFolderEndingInSlashGivesTwoSlashes)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM1", ImageHeader()}});
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out/"));
    ASSERT_EQ(plan.transfers.size(), 1u);
    EXPECT_EQ(plan.transfers[0].destPath, dir / "out//DOE_JOHN.MR.HEAD.1.1.IMA");
}

struct NamingCase
{
    const char* label;
    std::vector<ImageHeader> images;
    bool useDate;
    std::vector<std::string> expected;
};

inline void PrintTo(const NamingCase& c, std::ostream* os)
{
    *os << c.label;
}

class NamingTable : public ::testing::TestWithParam<NamingCase>
{};

TEST_P(NamingTable, GivesTheseNames)
{
    const NamingCase& c = GetParam();
    TempDir dir;
    std::vector<FileSetImage> images;
    for (std::size_t i = 0; i < c.images.size(); ++i)
        images.push_back({"IMG\\" + std::to_string(i), c.images[i]});
    fixtures::WriteFileSet(dir / "src", images);

    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out", c.useDate));
    EXPECT_EQ(DestNames(plan), c.expected);
}

namespace {

ImageHeader With(ImageHeader header, std::optional<std::string> ImageHeader::*field, std::optional<std::string> value)
{
    header.*field = std::move(value);
    return header;
}

ImageHeader Bare(const char* series, const char* instance)
{
    ImageHeader header = Img(series, instance);
    header.patientName.reset();
    header.modality.reset();
    header.studyDescription.reset();
    return header;
}

const NamingCase kNamingCases[] = {
    {"NoPositiveSeriesNumberMeansNoLeadingZeros",
     {Img("0", "1"), Img("-1", "1")},
     false,
     {"DOE_JOHN.MR.HEAD.0.1.IMA", "DOE_JOHN.MR.HEAD.-1.1.IMA"}},
    {"NoNumbersAtAll",
     {Img(nullptr, nullptr), Img(nullptr, nullptr)},
     false,
     {"DOE_JOHN.MR.HEAD.0.0.IMA", "DOE_JOHN.MR.HEAD.0.0.IMA"}},
    {"InstanceWidthIsPerSeriesSeriesWidthPerRun",
     {Img("1", "1"), Img("1", "9"), Img("2", "150"), Img("2", "3"), Img("10", "1")},
     false,
     {"DOE_JOHN.MR.HEAD.01.1.IMA", "DOE_JOHN.MR.HEAD.01.9.IMA", "DOE_JOHN.MR.HEAD.02.150.IMA",
      "DOE_JOHN.MR.HEAD.02.003.IMA", "DOE_JOHN.MR.HEAD.10.1.IMA"}},
    {"NegativeInstanceBelowAWiderMaximumGetsZerosBeforeItsSign",
     {Img("1", "100"), Img("1", "-5")},
     false,
     {"DOE_JOHN.MR.HEAD.1.100.IMA", "DOE_JOHN.MR.HEAD.1.0-5.IMA"}},
    {"EmptyTextsLeaveThreeLeadingDots",
     {Bare("1", "7"), Bare("1", "120"), Bare("10", "1")},
     false,
     {Shown("...01.007.IMA"), Shown("...01.120.IMA"), Shown("...10.1.IMA")}},
    // Anonymised sets often have no patient name: the name would begin with
    // "." and be hidden on POSIX.
    {"EmptyPatientNameIsNotHidden",
     {With(Img("1", "1"), &ImageHeader::patientName, ""), With(Img("1", "2"), &ImageHeader::patientName, std::nullopt)},
     false,
     {Shown(".MR.HEAD.1.1.IMA"), Shown(".MR.HEAD.1.2.IMA")}},
    {"IntegerStrings",
     {Img("+7", "12abc"), Img("abc", " 5"), Img("", "3")},
     false,
     {"DOE_JOHN.MR.HEAD.7.12.IMA", "DOE_JOHN.MR.HEAD.0.5.IMA", "DOE_JOHN.MR.HEAD.0.3.IMA"}},
    {"TrailingAndLeadingSpacesAreDropped",
     {With(With(Img("1", "1"), &ImageHeader::patientName, "DOE^JOHN "), &ImageHeader::studyDescription, " HEAD ")},
     false,
     {"DOE_JOHN.MR.HEAD.1.1.IMA"}},
    {"OnlyTheFirstValueOfAMultiValuedText",
     {With(With(Img("1", "1"), &ImageHeader::patientName, "A^B\\C^D"), &ImageHeader::studyDescription, "ONE\\TWO")},
     false,
     {"A_B.MR.ONE.1.1.IMA"}},
    {"LowerCaseIsUpperCasedInTheName",
     {With(With(Img("1", "1"), &ImageHeader::patientName, "doe^john"), &ImageHeader::modality, "mr")},
     false,
     {"DOE_JOHN.MR.HEAD.1.1.IMA"}},
    {"DateOfEightDigits",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "20000131")},
     true,
     {"DOE_JOHN.MR.HEAD.1.1.2000-01-31.IMA"}},
    {"DateOfFourCharacters",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "2000")},
     true,
     {"DOE_JOHN.MR.HEAD.1.1.2000--.IMA"}},
    {"DateOfSixCharacters",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "200001")},
     true,
     {"DOE_JOHN.MR.HEAD.1.1.2000-01-.IMA"}},
    {"MissingDateLeavesTwoDots", {Img("1", "1")}, true, {"DOE_JOHN.MR.HEAD.1.1..IMA"}},
    {"EmptyDateLeavesTwoDots",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "")},
     true,
     {"DOE_JOHN.MR.HEAD.1.1..IMA"}},
    {"DateIsNotReadWithTheOptionOff",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "20000131")},
     false,
     {"DOE_JOHN.MR.HEAD.1.1.IMA"}},
    // The date is not cleaned, yet the name must stay one entry of the folder.
    {"SlashesFromTheDateBecomeUnderscores",
     {With(Img("1", "1"), &ImageHeader::seriesDate, "../../x")},
     true,
     {"DOE_JOHN.MR.HEAD.1.1..._.-._-X.IMA"}},
    // Values padded with NUL instead of spaces end at the first NUL.
    {"NulBytesEndTheTexts",
     {With(With(With(Img("1", "1"), &ImageHeader::patientName, std::string("DOE\0", 4)), &ImageHeader::modality,
                std::string("MR\0\0", 4)),
           &ImageHeader::studyDescription, std::string("HEAD\0TAIL", 9))},
     false,
     {"DOE.MR.HEAD.1.1.IMA"}},
    // The padding before a NUL is padding too: cut at the NUL, then trimmed.
    {"SpacesBeforeANulAreDropped",
     {With(With(With(With(Img("1", "1"), &ImageHeader::patientName, std::string("DOE^JOHN \0\0\0", 12)),
                     &ImageHeader::modality, std::string("MR \0", 4)),
                &ImageHeader::studyDescription, std::string(" HEAD \0", 7)),
           &ImageHeader::seriesDate, std::string("2001 \0", 6))},
     true,
     {"DOE_JOHN.MR.HEAD.1.1.2001--.IMA"}},
    {"DateOfSpacesAndNulsIsNoDate",
     {With(Img("1", "1"), &ImageHeader::seriesDate, std::string("  \0\0", 4))},
     true,
     {"DOE_JOHN.MR.HEAD.1.1..IMA"}},
    // An Integer String holds a signed 32-bit number: one outside that range
    // cannot be read, as text that is no number cannot.
    {"IntegerStringsOutsideTheSigned32BitRange",
     {Img("2147483648", "99999999999"), Img("1", "2147483647"), Img("1", "-2147483648"), Img("-2147483649", " 7")},
     false,
     {"DOE_JOHN.MR.HEAD.0.0.IMA", "DOE_JOHN.MR.HEAD.1.2147483647.IMA", "DOE_JOHN.MR.HEAD.1.-2147483648.IMA",
      "DOE_JOHN.MR.HEAD.0.7.IMA"}},
    {"EqualTextsAndNumbersGiveEqualNames",
     {Img("1", "1"), Img("1", "1")},
     false,
     {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.1.IMA"}},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, NamingTable, ::testing::ValuesIn(kNamingCases),
                         [](const ::testing::TestParamInfo<NamingCase>& param) { return param.param.label; });

// A value ends at its first NUL byte, as a C string does.
TEST(Naming, NulByteEndsTheDate)
{
    TempDir dir;
    ImageHeader header = Img("1", "1");
    header.seriesDate = std::string("20\0/0131", 8);
    fixtures::WriteFileSet(dir / "src", {{"IM1", header}});
    ::mkdir((dir / "out").c_str(), 0755);
    fixtures::RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out", true), feedback);
    ASSERT_EQ(job.Images().size(), 1u);
    const std::string name = BaseName(job.Images()[0].m_destPath);
    // "20\0/0131" reads as "20", which takes its hyphens at the end.
    EXPECT_EQ(name, "DOE_JOHN.MR.HEAD.1.1.20--.IMA");
    EXPECT_EQ(fixtures::ListTree(dir / "out"), std::vector<std::string>{name});
}

namespace {

std::string Repeat(const std::string& text, std::size_t count)
{
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

constexpr platform::NameLimit kBytes255{255, platform::NameUnit::Bytes};
constexpr platform::NameLimit kUtf16Units255{255, platform::NameUnit::Utf16Units};

const std::string kCyrillicZhe = "\xD0\x96";           // Ж, two bytes in UTF-8, one UTF-16 unit
const std::string kCyrillicDe = "\xD0\x94";            // Д
const std::string kDoubleStruckA = "\xF0\x9D\x94\xB8"; // 𝔸 U+1D538: four bytes, two UTF-16 units
const std::string kDotlessI = "\xC4\xB1";              // ı, whose upper case I takes one byte

} // namespace

struct FitCase
{
    const char* label;
    OutputNameParts parts;
    platform::NameLimit limit;
    std::string expected;
};

inline void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.label;
}

class OutputNameFitTable : public ::testing::TestWithParam<FitCase>
{};

// A name longer than the destination takes loses characters from the end
// of the study description, then of the patient name, whole characters at
// a time, until it fits; the rest stays whole.
TEST_P(OutputNameFitTable, CutsTheTextsToFitTheLimit)
{
    const FitCase& c = GetParam();
    const std::string name = MakeOutputName(c.parts, c.limit);
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(MakeOutputName(c.parts, c.limit), name); // the same every time
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNameFitTable,
    ::testing::Values(FitCase{"FittingNameStaysWhole",
                              {"DOE_JOHN", "MR", "Head w_o", "03.007"},
                              kBytes255,
                              "DOE_JOHN.MR.HEAD W_O.03.007.IMA"},
                      // 312 bytes: the description gives the 57 bytes beyond 255.
                      FitCase{"DescriptionIsCutFirst",
                              {std::string(200, 'P'), "MR", std::string(100, 'D'), "1.1"},
                              kBytes255,
                              std::string(200, 'P') + ".MR." + std::string(43, 'D') + ".1.1.IMA"},
                      // Without its description, 312 bytes still: the patient name gives the rest.
                      FitCase{"ThenThePatientName",
                              {std::string(300, 'P'), "MR", std::string(10, 'D'), "1.1"},
                              kBytes255,
                              std::string(243, 'P') + ".MR..1.1.IMA"},
                      // 60 Cyrillic letters and a 64-letter description: 260 bytes. Cut
                      // at a character boundary, three letters go and 254 bytes remain.
                      FitCase{"CyrillicIsCutAtCharacterBoundaries",
                              {Repeat(kCyrillicZhe, 60), "MR", Repeat(kCyrillicDe, 64), "1.1"},
                              kBytes255,
                              Repeat(kCyrillicZhe, 60) + ".MR." + Repeat(kCyrillicDe, 61) + ".1.1.IMA"},
                      // NTFS and exFAT count UTF-16 units: 130 of them fit.
                      FitCase{"CyrillicFitsInUtf16Units",
                              {Repeat(kCyrillicZhe, 60), "MR", Repeat(kCyrillicDe, 64), "1.1"},
                              kUtf16Units255,
                              Repeat(kCyrillicZhe, 60) + ".MR." + Repeat(kCyrillicDe, 64) + ".1.1.IMA"},
                      // Beyond U+FFFF a character takes two units: 272 of them, and the
                      // cut takes whole characters, never half a pair.
                      FitCase{"CharactersBeyondTheBasicPlaneCountTwoUnits",
                              {Repeat(kDoubleStruckA, 130), "MR", "", "1.1"},
                              kUtf16Units255,
                              Repeat(kDoubleStruckA, 121) + ".MR..1.1.IMA"},
                      // Measured as it goes to disk: upper-cased, ı takes one byte.
                      FitCase{"MeasuredAfterUpperCasing",
                              {Repeat(kDotlessI, 200), "MR", std::string(100, 'd'), "1.1"},
                              kBytes255,
                              std::string(200, 'I') + ".MR." + std::string(43, 'D') + ".1.1.IMA"},
                      // The modality, the numbers, the date and ".IMA" are never cut.
                      FitCase{"DateAndNumbersStayWhole",
                              {std::string(250, 'P'), "CT", "HEAD", "0003.0007.2000-01-31"},
                              kBytes255,
                              std::string(226, 'P') + ".CT..0003.0007.2000-01-31.IMA"},
                      // When they alone are too long, nothing is cut: the name stays whole
                      // and too long, and the run will say so at that image.
                      FitCase{"FixedPartsAloneTooLong",
                              {"P", std::string(300, 'M'), "D", "1.1"},
                              kBytes255,
                              "P." + std::string(300, 'M') + ".D.1.1.IMA"}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return param.param.label; });

// A name too long for the destination's file system would stop the run at
// that image ("File name too long"); shortened, every image gets there.
TEST(Naming, TooLongNamesFitTheDestinationAndTheRunCompletes)
{
    TempDir dir;
    ImageHeader first = Img("1", "1");
    first.patientName = std::string(150, 'P');
    first.studyDescription = std::string(150, 'D');
    ImageHeader second = first;
    second.instanceNumber = "2";
    fixtures::WriteFileSet(dir / "src", {{"IM1", first}, {"IM2", second}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    fixtures::RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty()) << (feedback.details.empty() ? "" : feedback.details[0]);
    const std::vector<std::string> expected = {std::string(150, 'P') + ".MR." + std::string(93, 'D') + ".1.1.IMA",
                                               std::string(150, 'P') + ".MR." + std::string(93, 'D') + ".1.2.IMA"};
    EXPECT_EQ(DestNames(job), expected);
    EXPECT_EQ(fixtures::ListTree(dir / "out"), expected);
}

#ifndef _WIN32
// ext4 counts bytes: 60 Cyrillic letters of a patient name and a 64-letter
// description make 259 of them. (Windows counts UTF-16 units, which fit.)
TEST(Naming, CyrillicNameOverTheByteLimitFitsAtACharacterBoundary)
{
    TempDir dir;
    ImageHeader header = Img("1", "1");
    header.specificCharacterSet = "ISO_IR 192";
    header.patientName = Repeat(kCyrillicZhe, 30) + "^" + Repeat(kCyrillicZhe, 29);
    header.studyDescription = Repeat(kCyrillicDe, 64);
    fixtures::WriteFileSet(dir / "src", {{"IM1", header}});
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);

    fixtures::RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty()) << (feedback.details.empty() ? "" : feedback.details[0]);
    const std::string name =
        Repeat(kCyrillicZhe, 30) + "_" + Repeat(kCyrillicZhe, 29) + ".MR." + Repeat(kCyrillicDe, 62) + ".1.1.IMA";
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(fixtures::ListTree(dir / "out"), std::vector<std::string>{name});
}
#endif
