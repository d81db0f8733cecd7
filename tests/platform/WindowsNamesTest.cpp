// SPDX-License-Identifier: BSD-3-Clause
// Output names in the form Windows accepts: reserved device names,
// characters Windows refuses, and trailing dots and spaces. Valid names
// stay exactly as they are.
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::IsPlainWindowsName;
using platform::WindowsSafeName;

// Checks two functions on Windows file names, each from a table: one rewrites a name into a form
// Windows accepts, the other only tells whether a single path component is usable as it is. Every
// row becomes a separate test named by its label, and the row's input and expected result are all
// the test needs. No file is created, so the tables give the same answers on any system.
struct NameCase
{
    const char* label;
    std::string name;
    std::string expected;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same one as the struct. Without it, a failure would show the row as raw bytes.
inline void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

class WindowsSafeNameTable : public ::testing::TestWithParam<NameCase>
{};

} // namespace

TEST_P(WindowsSafeNameTable, GivesThisName)
{
    // An exact comparison, so the rows that expect their own input also prove that a valid name is
    // not touched.
    EXPECT_EQ(WindowsSafeName(GetParam().name), GetParam().expected);
}

// A reserved name is looked for only before the first dot, in either case, and gains an underscore
// right after it, ahead of any spaces: "CON  .MR" becomes "CON_  .MR", while "COM10" is no match.
// Refused characters and trailing dots or spaces are replaced one for one instead, so the four
// characters of ". . " after "HEAD" become four underscores and the length stays the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsSafeNameTable,
    ::testing::Values(NameCase{"ValidNameUnchanged", "DOE_JOHN.MR.HEAD.03.007.IMA", "DOE_JOHN.MR.HEAD.03.007.IMA"},
                      NameCase{"EmptyComponentsUnchanged", "DOE_PETER.CT..004.1..IMA", "DOE_PETER.CT..004.1..IMA"},
                      NameCase{"UnicodeUnchanged", "ИВАНОВ.MR.HEAD.1.1.IMA", "ИВАНОВ.MR.HEAD.1.1.IMA"},
                      NameCase{"ReservedCon", "CON.MR.HEAD.03.007.IMA", "CON_.MR.HEAD.03.007.IMA"},
                      NameCase{"ReservedInLowerCase", "nul.MR.HEAD.1.1.IMA", "nul_.MR.HEAD.1.1.IMA"},
                      NameCase{"ReservedPrn", "PRN.CT..1.1.IMA", "PRN_.CT..1.1.IMA"},
                      NameCase{"ReservedAux", "AUX.CT..1.1.IMA", "AUX_.CT..1.1.IMA"},
                      NameCase{"ReservedCom1", "COM1.CT..1.1.IMA", "COM1_.CT..1.1.IMA"},
                      NameCase{"ReservedCom0", "COM0.CT..1.1.IMA", "COM0_.CT..1.1.IMA"},
                      NameCase{"ReservedLpt9", "LPT9.CT..1.1.IMA", "LPT9_.CT..1.1.IMA"},
                      NameCase{"ReservedWithSuperscript", "COM\xC2\xB9.CT..1.1.IMA", "COM\xC2\xB9_.CT..1.1.IMA"},
                      NameCase{"ReservedWithTrailingSpaces", "CON  .MR.HEAD.1.1.IMA", "CON_  .MR.HEAD.1.1.IMA"},
                      NameCase{"ReservedWholeName", "NUL", "NUL_"},
                      NameCase{"LongerStemNotReserved", "CONSTANCE.MR.HEAD.1.1.IMA", "CONSTANCE.MR.HEAD.1.1.IMA"},
                      NameCase{"TwoDigitPortNotReserved", "COM10.MR.HEAD.1.1.IMA", "COM10.MR.HEAD.1.1.IMA"},
                      NameCase{"ReservedOnlyBeforeTheFirstDot", "DOE.CON.HEAD.1.1.IMA", "DOE.CON.HEAD.1.1.IMA"},
                      NameCase{"ForbiddenCharactersInTheDate", "DOE.MR.HEAD.1.1.20:0*-<1>-\"3|?.IMA",
                               "DOE.MR.HEAD.1.1.20_0_-_1_-_3__.IMA"},
                      NameCase{"SlashesInTheDate", "DOE.MR.HEAD.1.1.2000/01\\31.IMA", "DOE.MR.HEAD.1.1.2000_01_31.IMA"},
                      NameCase{"ControlCharacters", std::string("DOE\x01.MR\t.HEAD\x1F.1.1.IMA"),
                               "DOE_.MR_.HEAD_.1.1.IMA"},
                      NameCase{"TrailingDot", "DOE.MR.HEAD.1.1.", "DOE.MR.HEAD.1.1_"},
                      NameCase{"TrailingDotsAndSpaces", "DOE.MR.HEAD. . ", "DOE.MR.HEAD____"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return param.param.label; });

namespace {

// Rows for the yes-or-no check, where a bad component is reported and not repaired.
struct ComponentCase
{
    const char* label;
    std::string component;
    bool plain;
};

inline void PrintTo(const ComponentCase& c, std::ostream* os)
{
    *os << c.label;
}

class PlainWindowsNameTable : public ::testing::TestWithParam<ComponentCase>
{};

} // namespace

// Components of a Referenced File ID that Windows would read as another
// folder or a device: a run on Windows skips their records.
TEST_P(PlainWindowsNameTable, TellsWhatWindowsReadsAsThatFile)
{
    EXPECT_EQ(IsPlainWindowsName(GetParam().component), GetParam().plain);
}

// Components made only of dots and spaces are refused, because Windows drops these at the end of a
// name and nothing of the name would be left. Device names are refused in either case and with an
// extension, as "nul.dcm" shows, but a longer stem such as "CONSOLE" is an ordinary name. Labels
// must stay unique within the table, since they end the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainWindowsNameTable,
    ::testing::Values(ComponentCase{"Image", "IM000001", true}, ComponentCase{"Folder", "DICOM", true},
                      ComponentCase{"DotsInside", "A.B.C", true}, ComponentCase{"LongerStem", "CONSOLE", true},
                      ComponentCase{"ThreeDots", "...", false}, ComponentCase{"DotSpaceDot", ". .", false},
                      ComponentCase{"DotDotSpace", ".. ", false}, ComponentCase{"Space", " ", false},
                      ComponentCase{"Console", "CON", false},
                      ComponentCase{"NullDeviceWithExtension", "nul.dcm", false},
                      ComponentCase{"SerialPort", "COM1", false}, ComponentCase{"ConsoleInput", "conin$", false}),
    [](const ::testing::TestParamInfo<ComponentCase>& param) { return param.param.label; });
