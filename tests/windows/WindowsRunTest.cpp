// SPDX-License-Identifier: BSD-3-Clause
// Whole runs on Windows: what the names and files look like on disk, with
// what only Windows has (the read-only attribute, reserved device names,
// UTF-16 names, MAX_PATH).
#include "WindowsTestSupport.h"

#include "engine/RenameJob.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/RecordingFeedback.h"

#include <gtest/gtest.h>

using fixtures::FileSetImage;
using fixtures::ImageHeader;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;
using namespace wintest;

namespace {

RunSettings Settings(const std::string& source, const std::string& dest, bool deleteSource = false)
{
    RunSettings settings;
    settings.m_sourceFolder = source;
    settings.m_destFolder = dest;
    settings.m_dicomDirPath = source + "\\DICOMDIR";
    settings.m_deleteSource = deleteSource;
    return settings;
}

ImageHeader Patient(const std::string& name, const char* instance = "1")
{
    ImageHeader header;
    header.patientName = name;
    header.instanceNumber = instance;
    return header;
}

} // namespace

TEST(WindowsRun, CopyModeNeverChangesAReadOnlySource)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Patient("DOE^JOHN")}});
    MakeReadOnly(dir / "src/IM0");
    ASSERT_TRUE(CreateFolder(dir / "out"));
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_TRUE(IsReadOnly(dir / "src/IM0"));
    EXPECT_TRUE(IsReadOnly(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA")); // the copy keeps the attribute too
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA"), ReadBytes(dir / "src/IM0"));
}

TEST(WindowsRun, MoveModeClearsTheReadOnlyAttributeEvenWhenTheMoveFails)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Patient("DOE^JOHN", "1")}, {"IM1", Patient("DOE^JOHN", "2")}});
    MakeReadOnly(dir / "src/IM0");
    MakeReadOnly(dir / "src/IM1");
    fixtures::NameTakingFeedback feedback("Working... (file 1/2)", dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA");
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src"), feedback);
    EXPECT_EQ(feedback.Errors().size(), 1u);
    EXPECT_FALSE(IsReadOnly(dir / "src/DOE_JOHN.MR.HEAD.1.1.IMA")); // moved, without the attribute
    EXPECT_FALSE(IsReadOnly(dir / "src/IM1"));                      // not moved, attribute gone all the same
    EXPECT_EQ(ReadBytes(dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA"), "another program's file");
}

// Removal clears the read-only attribute of what it deletes, as Windows
// would refuse to delete it otherwise.
TEST(WindowsRun, DeleteSourceRemovesReadOnlyEntries)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Patient("DOE^JOHN", "1")}, {"IMAGES\\IM1", Patient("DOE^JOHN", "2")}});
    MakeReadOnly(dir / "src/DICOMDIR");
    MakeReadOnly(dir / "src/IM0");
    ASSERT_TRUE(CreateFolder(dir / "out"));
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out", true), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(feedback.Statuses().back(), "DONE!  Could not remove source files/folders."); // the DICOMDIR stays
    EXPECT_EQ(ListTree(dir / "src"), std::vector<std::string>{"DICOMDIR"});
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
}

// A patient called CON (or NUL, COM1...) would name the device, not a file:
// the name gets "_" after the reserved part and the images land on disk.
TEST(WindowsRun, ReservedDeviceNamesBecomeFiles)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Patient("CON")}, {"IM1", Patient("nul")}, {"IM2", Patient("COM1")}});
    ASSERT_TRUE(CreateFolder(dir / "out"));
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(NamesOnDisk(dir / "out"),
              (std::vector<std::wstring>{L"COM1_.MR.HEAD.1.1.IMA", L"CON_.MR.HEAD.1.1.IMA", L"NUL_.MR.HEAD.1.1.IMA"}));
}

// A destination deeper than MAX_PATH takes the images all the same.
TEST(WindowsRun, DestinationBeyondMaxPath)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Patient("DOE^JOHN", "1")}, {"IM1", Patient("DOE^JOHN", "2")}});
    std::string out = dir.Path();
    for (int level = 0; level < 5; ++level) {
        out += "\\" + std::string(60, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateFolder(out));
    }
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", out, true), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(feedback.Statuses().back(), "DONE!");
    EXPECT_EQ(NamesOnDisk(out), (std::vector<std::wstring>{L"DOE_JOHN.MR.HEAD.1.1.IMA", L"DOE_JOHN.MR.HEAD.1.2.IMA"}));
    EXPECT_TRUE(NamesOnDisk(dir / "src").empty());
}

// A DICOMDIR is outside input: a Referenced File ID whose component Windows
// would read as the folder itself ("...", ". .") or as a device ("CON",
// "NUL.DCM") gives no record; nothing is read, moved or deleted through it.
TEST(WindowsRun, IdsWindowsWouldReadAsAnotherFolderOrADeviceAreSkipped)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"OK\\IM1", Patient("DOE^JOHN")}});
    fixtures::WriteDicomDir(
        dir / "src/DICOMDIR",
        {fixtures::Patient({fixtures::Study({fixtures::Series(
            {fixtures::Image("..."), fixtures::Image(". .\\IM1"), fixtures::Image("OK\\.. "), fixtures::Image("CON"),
             fixtures::Image("OK\\NUL.DCM"), fixtures::Image("OK\\IM1")})})})});
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src", true), feedback);
    ASSERT_EQ(job.Images().size(), 1u);
    EXPECT_EQ(job.Images()[0].m_sourcePath, dir / "src/OK/IM1");
    EXPECT_EQ(feedback.Statuses().back(), "DONE!");
    EXPECT_EQ(ListTree(dir / "src"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
    EXPECT_TRUE(Exists(dir.Path()));
}

// Names from the files' character sets stand on disk as the Unicode names
// they are (UTF-16), in a folder with a non-ASCII name too: nothing becomes
// "?" on the way through the code page.
TEST(WindowsRun, NamesInOtherScriptsStandOnDiskAsUnicode)
{
    TempDir dir;
    ImageHeader latin1 = Patient("M\xDCller^Hans");
    latin1.specificCharacterSet = "ISO_IR 100";
    ImageHeader cyrillic = Patient("\xB8\xD2\xD0\xDD\xDE\xD2"); // Иванов in ISO 8859-5
    cyrillic.specificCharacterSet = "ISO_IR 144";
    ImageHeader japanese = Patient("Yamada^Tarou=\x1B$B;3ED\x1B(B^\x1B$BB@O:\x1B(B"); // 山田^太郎 in JIS X 0208
    japanese.specificCharacterSet = "\\ISO 2022 IR 87";
    fixtures::WriteFileSet(dir / "src", {{"IM1", latin1}, {"IM2", cyrillic}, {"IM3", japanese}});
    const std::string out = dir / "\xD0\xB2\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4"; // выход
    ASSERT_TRUE(CreateFolder(out));

    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", out), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(NamesOnDisk(out), (std::vector<std::wstring>{L"M\u00DCLLER_HANS.MR.HEAD.1.1.IMA",
                                                           L"YAMADA_TAROU=\u5C71\u7530_\u592A\u90CE.MR.HEAD.1.1.IMA",
                                                           L"\u0418\u0412\u0410\u041D\u041E\u0412.MR.HEAD.1.1.IMA"}));
}

// Windows finds names in any letter case: a top-level image whose file name
// is its new name in other letters is renamed onto itself, and the removal
// step must see that this entry is now a renamed image, not a source.
TEST(WindowsRun, InPlaceRemovalKeepsAnImageRenamedToItsOwnNameInOtherLetters)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"doe_john.mr.head.1.1.ima", Patient("DOE^JOHN", "1")},
                                         {"IMAGES\\IM2", Patient("DOE^JOHN", "2")}});
    const std::string image = ReadBytes(dir / "src/doe_john.mr.head.1.1.ima");
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src", true), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(feedback.Statuses().back(), "DONE!");
    // Windows gives the file the new letters; Wine keeps the old ones.
    EXPECT_EQ(NamesOnDisk(dir / "src").size(), 2u);
    EXPECT_EQ(ReadBytes(dir / "src/DOE_JOHN.MR.HEAD.1.1.IMA"), image);
    EXPECT_TRUE(Exists(dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA"));
}
