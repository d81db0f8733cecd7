// SPDX-License-Identifier: BSD-3-Clause
// Real file sets as they reach users: pydicom's three-patient set, its
// DICOMDIR as other writers encode it, one written by DCMTK's dcmmkdir, and
// copies whose names a CD mount shows in lower case or with ";1" suffixes.
#include "EngineTestSupport.h"
#include "fixtures/PydicomFileSet.h"
#include "engine/Messages.h"
#include "engine/RenameService.h"
#include "engine/source/PathResolve.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

using namespace engine;

using namespace enginetest;
using fixtures::ListTree;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ExpectedNames(bool dated)
{
    std::vector<std::string> names;
    for (const auto& image : fixtures::kPydicomImages)
        names.push_back(dated ? image.dated : image.name);
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Renames every entry below `folder` (deepest first) with `rename`.
template <typename Rename>
void RenameAll(const std::string& folder, Rename rename)
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    for (const fs::path& path : paths) {
        const std::string newName = rename(path.filename().string(), fs::is_directory(path));
        if (newName != path.filename().string())
            fs::rename(path, path.parent_path() / newName);
    }
}

std::string Lower(std::string name, bool)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string VersionSuffix(std::string name, bool isFolder)
{
    return isFolder ? name : name + ";1";
}

} // namespace

TEST(PydicomFileSet, NamesFollowTheRulesInDicomDirOrder)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated);
        CRenameJob job;
        job.Plan(Settings(dir / "src", dir / "out", dated));
        EXPECT_EQ(DestNames(job), ExpectedNames(dated));
        EXPECT_EQ(Entries(job), (std::vector<std::string>{"77654033", "98892001", "98892003"}));
        EXPECT_EQ(CollectSeriesMax(job.Images()).maxSeries, 700);
        ASSERT_EQ(job.Images().size(), std::size(fixtures::kPydicomImages));
        EXPECT_EQ(job.Images()[3].m_sourcePath, dir / "src/77654033/CT2/17106");
    }
}

class DicomDirVariant : public ::testing::TestWithParam<const char*>
{};

TEST_P(DicomDirVariant, GivesTheSameRecordsAsTheOriginal)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    fs::copy_file(std::string(fixtures::kPydicomDicomDirTests) + "/" + GetParam(), dir / "src/DICOMDIR",
                  fs::copy_options::overwrite_existing);
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(DestNames(plan), ExpectedNames(false));
}

// The default name, written as a pattern, gives the default plan, byte for
// byte, with the date and without.
TEST_P(DicomDirVariant, DefaultPatternSpeltOutGivesTheSamePlan)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    fs::copy_file(std::string(fixtures::kPydicomDicomDirTests) + "/" + GetParam(), dir / "src/DICOMDIR",
                  fs::copy_options::overwrite_existing);
    for (const bool dated : {false, true}) {
        RunSettings byPattern = Settings(dir / "src", dir / "out");
        byPattern.m_namePattern = RenameService::DefaultNamePattern(dated);
        EXPECT_EQ(DestNames(CRenameJob().Plan(byPattern)),
                  DestNames(CRenameJob().Plan(Settings(dir / "src", dir / "out", dated))));
    }
}

INSTANTIATE_TEST_SUITE_P(OtherWriters, DicomDirVariant,
                         ::testing::Values("DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                                           "DICOMDIR-nooffset"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = std::string(param.param).substr(9);
                             return name;
                         });

class DicomDirWithTrailingBytes : public ::testing::TestWithParam<const char*>
{};

// Bytes after the end of a DICOMDIR, such as a writer's stray buffer: its
// records were read in full before them, so they are used, and the run warns.
// (pydicom's DICOMDIR-nooffset is left out: its last record claims more
// bytes than the file holds, so what follows it would be part of it.)
TEST_P(DicomDirWithTrailingBytes, AreLeftOutWithAWarning)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    fixtures::WriteBytes(dir / "src/DICOMDIR",
                         fixtures::ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/" + GetParam()) +
                             "TRAILING JUNK\n");
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const RunSettings settings = Settings(dir / "src", dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(settings, feedback);
    EXPECT_EQ(DestNames(job), ExpectedNames(false));
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(feedback.warnings, std::vector<std::string>{messages::kDicomDirTrailingBytes});
    ASSERT_EQ(feedback.warningDetails.size(), 1u);
    EXPECT_NE(feedback.warningDetails[0].find(settings.m_dicomDirPath), std::string::npos);
    EXPECT_EQ(ListTree(dir / "out"), Sorted(ExpectedNames(false)));
}

// Zero bytes at the end are padding where the toolkit reads past them (DCMTK
// 3.6.7): no warning. Where it stops at them (3.6.9), they are bytes after
// the DICOMDIR like any other. Either way every record is used.
TEST_P(DicomDirWithTrailingBytes, OfZeroAreReadPastOrLeftOut)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    fixtures::WriteBytes(dir / "src/DICOMDIR",
                         fixtures::ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/" + GetParam()) +
                             std::string(64, '\0'));
    DcmFileFormat file;
    const bool toolkitReadsPast = file.loadFile(OFFilename((dir / "src/DICOMDIR").c_str(), OFTrue)).good();
    const RunPlan plan = CRenameJob().Plan(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(DestNames(plan), ExpectedNames(false));
    std::vector<std::string> warnings;
    for (const RunWarning& warning : plan.warnings)
        warnings.push_back(warning.text);
    EXPECT_EQ(warnings, toolkitReadsPast ? std::vector<std::string>()
                                         : std::vector<std::string>{messages::kDicomDirTrailingBytes});
}

INSTANTIATE_TEST_SUITE_P(OtherWriters, DicomDirWithTrailingBytes,
                         ::testing::Values("DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             const std::string name = param.param;
                             return name.size() > 9 ? name.substr(9) : std::string("original");
                         });

TEST(PydicomFileSet, EmptyDicomDirGivesNoRecord)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    fs::copy_file(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR-empty.dcm", dir / "src/DICOMDIR",
                  fs::copy_options::overwrite_existing);
    CRenameJob job;
    job.Plan(Settings(dir / "src", dir / "out"));
    EXPECT_TRUE(job.Images().empty());
}

struct MountCase
{
    const char* label;
    std::string (*rename)(std::string, bool);
    const char* dicomDirName;
};

inline void PrintTo(const MountCase& c, std::ostream* os)
{
    *os << c.label;
}

class CdMount : public ::testing::TestWithParam<MountCase>
{};

// ISO 9660 without Rock Ridge: a default Linux mount shows names in lower
// case, another keeps the ";1" version suffix. The set must rename to
// exactly the names of the original.
TEST_P(CdMount, RenamesLikeTheOriginal)
{
    TempDir dir;
    fixtures::CopyPydicomFileSet(dir / "src");
    RenameAll(dir / "src", GetParam().rename);

    const std::string dicomDir = fileset::FindDicomDir(dir / "src");
#ifdef _WIN32
    // Windows opens a file under its name in any letter case: as written.
    EXPECT_EQ(fileset::MatchKey(dicomDir), fileset::MatchKey(dir / ("src/" + std::string(GetParam().dicomDirName))));
#else
    EXPECT_EQ(dicomDir, dir / ("src/" + std::string(GetParam().dicomDirName)));
#endif
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    RunSettings settings = Settings(dir / "src", dir / "out");
    settings.m_dicomDirPath = dicomDir;
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(settings, feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(DestNames(job), ExpectedNames(false));
    EXPECT_EQ(ListTree(dir / "out"), Sorted(ExpectedNames(false)));
    for (const auto& image : job.Images())
        EXPECT_TRUE(Exists(image.m_sourcePath)) << image.m_sourcePath;
}

INSTANTIATE_TEST_SUITE_P(Cases, CdMount,
                         ::testing::Values(MountCase{"LowerCase", &Lower, "dicomdir"},
                                           MountCase{"VersionSuffix", &VersionSuffix, "DICOMDIR;1"}),
                         [](const ::testing::TestParamInfo<MountCase>& param) { return param.param.label; });

// Names that differ only in letter case, or end in a dot, cannot stand side
// by side on Windows: these cases are for case-sensitive file systems.
#ifndef _WIN32
TEST(CdMount, NamesThatExistAsWrittenWin)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IMAGES\\IM1", Img("1", "1")}});
    fixtures::WriteImage(dir / "src/images/IM1", Img("2", "2")); // a second folder in another case
    CRenameJob job;
    job.Plan(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(DestNames(job), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
    EXPECT_EQ(Entries(job), std::vector<std::string>{"IMAGES"});
}

TEST(CdMount, FolderNamedDicomDirIsNotTheDicomDir)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "DICOMDIR").c_str(), 0755), 0);
    EXPECT_EQ(fileset::FindDicomDir(dir.Path()), "");
    fixtures::WriteBytes(dir / "dicomdir.", "x");
    EXPECT_EQ(fileset::FindDicomDir(dir.Path()), dir / "dicomdir.");
}
#endif

#ifdef DCMMKDIR_PROGRAM
TEST(DcmmkdirFileSet, RenamesEveryImageItFiled)
{
    TempDir dir;
    fixtures::ImageHeader ct = Img("2", "10");
    ct.modality = "CT";
    fixtures::WriteImage(dir / "src/IMAGES/IM1", Img("1", "1"));
    fixtures::WriteImage(dir / "src/IMAGES/IM2", Img("1", "2"));
    fixtures::WriteImage(dir / "src/IMAGES/SUB/IM3", ct);
    const std::string command = std::string(DCMMKDIR_PROGRAM) + " -q +r +I +id '" + dir.Path() + "/src' +D '" +
                                dir.Path() + "/src/DICOMDIR' IMAGES";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    CRenameJob job;
    job.Plan(Settings(dir / "src", dir / "out"));
    EXPECT_EQ(Sorted(DestNames(job)), (std::vector<std::string>{"DOE_JOHN.CT.HEAD.2.10.IMA", "DOE_JOHN.MR.HEAD.1.1.IMA",
                                                                "DOE_JOHN.MR.HEAD.1.2.IMA"}));
    EXPECT_EQ(Entries(job), std::vector<std::string>{"IMAGES"});
}
#endif

#ifndef _WIN32 // folders that differ only in letter case
TEST(CdMount, SeveralMatchesTakeTheFirstInByteOrder)
{
    TempDir dir;
    fixtures::WriteDicomDir(
        dir / "src/DICOMDIR",
        {fixtures::Patient({fixtures::Study({fixtures::Series({fixtures::Image("IMAGES\\IM1")})})})});
    fixtures::WriteImage(dir / "src/images/im1", Img("1", "1"));
    fixtures::WriteImage(dir / "src/Images/im1", Img("2", "2"));
    CRenameJob job;
    job.Plan(Settings(dir / "src", dir / "out"));
    ASSERT_EQ(job.Images().size(), 1u);
    EXPECT_EQ(job.Images()[0].m_sourcePath, dir / "src/Images/im1");
    EXPECT_EQ(Entries(job), std::vector<std::string>{"Images"});
    EXPECT_EQ(DestNames(job), std::vector<std::string>{"DOE_JOHN.MR.HEAD.2.2.IMA"});
}
#endif
