// SPDX-License-Identifier: BSD-3-Clause
// Names in other scripts: converted from the file's Specific Character Set to
// UTF-8, whatever the locale, then cleaned and upper-cased character by character.
// Real encoded files come from pydicom's charset_files (the DICOM standard's
// examples); the rest are written with raw bytes.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace enginetest;
using fixtures::ImageHeader;
using fixtures::TempDir;

namespace {

// Plans a one-image file set made of `image` (copied) and returns the job.
void PlanOne(CRenameJob& job, const TempDir& dir, const std::string& image)
{
    std::filesystem::create_directories(dir / "src");
    std::filesystem::copy_file(image, dir / "src/IM1");
    fixtures::WriteSimpleDicomDir(dir / "src/DICOMDIR", {"IM1"});
    job.Plan(Settings(dir / "src", dir / "out"));
}

void PlanHeader(CRenameJob& job, const TempDir& dir, const ImageHeader& header)
{
    fixtures::WriteFileSet(dir / "src", {{"IM1", header}});
    job.Plan(Settings(dir / "src", dir / "out"));
}

struct CharsetFileCase
{
    const char* file;
    const char* patientName; // m_patientName: converted and cleaned, case kept
    const char* name;        // the output name
};

inline void PrintTo(const CharsetFileCase& c, std::ostream* os)
{
    *os << c.file;
}

class CharsetFileUtf8 : public ::testing::TestWithParam<CharsetFileCase>
{};

class CharsetFileC : public ::testing::TestWithParam<CharsetFileCase>
{};

void CheckCharsetFile(const CharsetFileCase& c)
{
    TempDir dir;
    CRenameJob job;
    PlanOne(job, dir, std::string(fixtures::kPydicomCharsetFiles) + "/" + c.file);
    ASSERT_EQ(job.Images().size(), 1u);
    EXPECT_EQ(job.Images()[0].m_patientName, c.patientName);
    EXPECT_EQ(DestNames(job), std::vector<std::string>{c.name});
}

std::string Label(const char* file)
{
    std::string label = file;
    label = label.substr(0, label.find('.'));
    return label;
}

} // namespace

TEST_P(CharsetFileUtf8, ConvertsToUtf8AndUpperCases)
{
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    CheckCharsetFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Pydicom, CharsetFileUtf8,
    ::testing::Values(CharsetFileCase{"chrFren.dcm", "Buc_Jérôme", "BUC_JÉRÔME.OT..1.1.IMA"},
                      CharsetFileCase{"chrGerm.dcm", "Äneas_Rüdiger", "ÄNEAS_RÜDIGER.OT..1.1.IMA"},
                      CharsetFileCase{"chrGreek.dcm", "Διονυσιος", "ΔΙΟΝΥΣΙΟΣ.OT..1.1.IMA"},
                      // The file mixes Latin c, e, y, p into the Cyrillic name.
                      CharsetFileCase{"chrRuss.dcm", "Люкceмбypг", "ЛЮКCEМБYPГ.OT..1.1.IMA"},
                      CharsetFileCase{"chrArab.dcm", "قباني_لنزار", "قباني_لنزار.OT..1.1.IMA"},
                      CharsetFileCase{"chrHbrw.dcm", "שרון_דבורה", "שרון_דבורה.OT..1.1.IMA"},
                      CharsetFileCase{"chrH31.dcm", "Yamada_Tarou=山田_太郎=やまだ_たろう",
                                      "YAMADA_TAROU=山田_太郎=やまだ_たろう.OT..1.1.IMA"},
                      CharsetFileCase{"chrH32.dcm", "ﾔﾏﾀﾞ_ﾀﾛｳ=山田_太郎=やまだ_たろう",
                                      "ﾔﾏﾀﾞ_ﾀﾛｳ=山田_太郎=やまだ_たろう.OT..1.1.IMA"},
                      CharsetFileCase{"chrJapMulti.dcm", "やまだ_たろう", "やまだ_たろう.CR.CHEST.1.1.IMA"},
                      CharsetFileCase{"chrJapMultiExplicitIR6.dcm", "やまだ_たろう", "やまだ_たろう.CR.CHEST.1.1.IMA"},
                      CharsetFileCase{"chrKoreanMulti.dcm", "김희중", "김희중.CR.CHEST.1.1.IMA"},
                      CharsetFileCase{"chrI2.dcm", "Hong_Gildong=洪_吉洞=홍_길동",
                                      "HONG_GILDONG=洪_吉洞=홍_길동.OT..1.1.IMA"},
                      // These two files end their names with an empty third group: "...=".
                      CharsetFileCase{"chrX1.dcm", "Wang_XiaoDong=王_小東=", "WANG_XIAODONG=王_小東=.OT..1.1.IMA"},
                      CharsetFileCase{"chrX2.dcm", "Wang_XiaoDong=王_小东=", "WANG_XIAODONG=王_小东=.OT..1.1.IMA"}),
    [](const ::testing::TestParamInfo<CharsetFileCase>& param) { return Label(param.param.file); });

// The C locale (cron, containers, services) gives the same names as a UTF-8 one.
TEST_P(CharsetFileC, GivesTheSameNamesAsInUtf8)
{
    ScopedLocale locale("C");
    ASSERT_TRUE(locale.ok());
    CheckCharsetFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pydicom, CharsetFileC,
                         ::testing::Values(CharsetFileCase{"chrFren.dcm", "Buc_Jérôme", "BUC_JÉRÔME.OT..1.1.IMA"},
                                           CharsetFileCase{"chrGerm.dcm", "Äneas_Rüdiger", "ÄNEAS_RÜDIGER.OT..1.1.IMA"},
                                           CharsetFileCase{"chrRuss.dcm", "Люкceмбypг", "ЛЮКCEМБYPГ.OT..1.1.IMA"},
                                           CharsetFileCase{"chrH31.dcm", "Yamada_Tarou=山田_太郎=やまだ_たろう",
                                                           "YAMADA_TAROU=山田_太郎=やまだ_たろう.OT..1.1.IMA"}),
                         [](const ::testing::TestParamInfo<CharsetFileCase>& param) {
                             return Label(param.param.file);
                         });

struct RawCase
{
    const char* label;
    std::optional<std::string> characterSet;
    std::string patientName;      // raw bytes in the file
    std::string studyDescription; // raw bytes in the file
    std::string expectedName;     // output name, in UTF-8
};

inline void PrintTo(const RawCase& c, std::ostream* os)
{
    *os << c.label;
}

class RawEncoding : public ::testing::TestWithParam<RawCase>
{};

TEST_P(RawEncoding, GivesThisNameInUtf8)
{
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    const RawCase& c = GetParam();
    ImageHeader header = Img("1", "1");
    header.specificCharacterSet = c.characterSet;
    header.patientName = c.patientName;
    header.studyDescription = c.studyDescription;
    TempDir dir;
    CRenameJob job;
    PlanHeader(job, dir, header);
    EXPECT_EQ(DestNames(job), std::vector<std::string>{c.expectedName});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawEncoding,
    ::testing::Values(
        RawCase{"Latin1Declared", std::string("ISO_IR 100"), "M\xFCller^Hans", "Kopf/Hals",
                "MÜLLER_HANS.MR.KOPF_HALS.1.1.IMA"},
        RawCase{"Latin1Undeclared", std::nullopt, "M\xFCller^Hans", "Kopf", "MÜLLER_HANS.MR.KOPF.1.1.IMA"},
        RawCase{"Utf8Undeclared", std::nullopt, "Müller^Hans", "Kopf", "MÜLLER_HANS.MR.KOPF.1.1.IMA"},
        RawCase{"Utf8Declared", std::string("ISO_IR 192"), "Ærø.Ørsted^Åse", "Øre?næse",
                "ÆRØ_ØRSTED_ÅSE.MR.ØRE_NÆSE.1.1.IMA"},
        RawCase{"CyrillicDeclared", std::string("ISO_IR 144"), "\xB8\xD2\xD0\xDD\xDE\xD2^\xB8\xD2\xD0\xDD", "",
                "ИВАНОВ_ИВАН.MR..1.1.IMA"},
        RawCase{"GreekDeclared", std::string("ISO_IR 126"), "\xE3\xE9\xDC\xED\xED\xE7\xF2", "", "ΓΙΆΝΝΗΣ.MR..1.1.IMA"},
        // Bytes that are not valid in the declared set are taken as they most likely are.
        RawCase{"Utf8UnderALatin1Label", std::string("ISO_IR 192"), "M\xFCller", "", "MÜLLER.MR..1.1.IMA"},
        RawCase{"UnknownCharacterSet", std::string("ISO_IR 999"), "M\xFCller", "", "MÜLLER.MR..1.1.IMA"}),
    [](const ::testing::TestParamInfo<RawCase>& param) { return param.param.label; });

TEST(Charset, CleaningSeesCharactersNotBytes)
{
    ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    // Shift_JIS would hide a backslash in the second byte of 表 (0x95 0x5C);
    // after conversion to UTF-8 no byte of a multibyte character is ASCII.
    ImageHeader header = Img("1", "1");
    header.specificCharacterSet = "ISO_IR 192";
    header.patientName = "表^示";
    TempDir dir;
    CRenameJob job;
    PlanHeader(job, dir, header);
    ASSERT_EQ(job.Images().size(), 1u);
    EXPECT_EQ(job.Images()[0].m_patientName, "表_示");
    EXPECT_EQ(DestNames(job), std::vector<std::string>{"表_示.MR.HEAD.1.1.IMA"});
}
