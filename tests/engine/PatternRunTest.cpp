// SPDX-License-Identifier: BSD-3-Clause
// Whole runs named by a pattern: folders made inside the destination, a
// re-run that finds what was done, attributes read from anywhere in the
// header, names that differ in letter case only, and names that cannot fit.
#include "EngineTestSupport.h"

#include "engine/RenameService.h"
#include "platform/FileSystemInfo.h"
#include "platform/PathJoin.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

using namespace enginetest;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

// Adds the text `value` of `tag` to the image file at `path`.
void AddAttribute(const std::string& path, const DcmTagKey& tag, const char* value)
{
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(OFFilename(path.c_str(), OFTrue)).good()) << path;
    ASSERT_TRUE(file.getDataset()->putAndInsertString(tag, value).good());
    ASSERT_TRUE(file.saveFile(OFFilename(path.c_str(), OFTrue), EXS_LittleEndianExplicit).good()) << path;
}

// Three images of two series in src, and an empty dest.
RunSettings ThreeImages(const TempDir& dir, const std::string& pattern)
{
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}, {"IM2", Img("2", "1")}});
    fs::create_directories(fs::u8path(dir / "dest"));
    RunSettings settings = Settings(dir / "src", dir / "dest");
    settings.m_namePattern = pattern;
    return settings;
}

} // namespace

TEST(PatternRun, MakesTheFoldersAndARerunFindsTheCopies)
{
    TempDir dir;
    const RunSettings settings = ThreeImages(dir, "{StudyDescription}/{SeriesNumber:2}/{InstanceNumber:3}.dcm");
    RecordingFeedback feedback;
    EXPECT_EQ(CRenameJob().Run(settings, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(dir / "dest"), (std::vector<std::string>{"HEAD/", "HEAD/01/", "HEAD/01/001.dcm",
                                                                "HEAD/01/002.dcm", "HEAD/02/", "HEAD/02/001.dcm"}));
    EXPECT_EQ(ReadBytes(dir / "dest/HEAD/02/001.dcm"), ReadBytes(dir / "src/IM2"));

    CRenameJob again;
    RecordingFeedback quiet;
    EXPECT_EQ(again.Run(settings, quiet), RunOutcome::Completed) << ::testing::PrintToString(quiet.Errors());
    for (const CImageRecord& image : again.Images())
        EXPECT_TRUE(image.m_done) << image.m_sourcePath;
}

// A move stopped after one image reached its folder: the same run again
// finds it there by its identity and finishes.
TEST(PatternRun, StoppedMoveIntoFoldersIsFinished)
{
    TempDir dir;
    RunSettings settings = ThreeImages(dir, "{SeriesNumber}/{InstanceNumber}.dcm");
    settings.m_deleteSource = true;
    const RunPlan plan = CRenameJob().Plan(settings);
    ASSERT_EQ(plan.transfers.size(), 3u);
    fs::create_directories(fs::u8path(dir / "dest/2"));
    fs::rename(fs::u8path(dir / "src/IM2"), fs::u8path(plan.transfers[2].destPath));

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(settings, feedback), RunOutcome::Completed) << ::testing::PrintToString(feedback.Errors());
    EXPECT_TRUE(job.Images()[2].m_done);
    EXPECT_EQ(ListTree(dir / "dest"), (std::vector<std::string>{"1/", "1/1.dcm", "1/2.dcm", "2/", "2/1.dcm"}));
    EXPECT_TRUE(ListTree(dir / "src").empty());
}

// Attributes past the default name's, such as a procedure's date late in
// the header and the echo number, are read as the pattern names them.
TEST(PatternRun, ReadsTheAttributesThePatternNames)
{
    TempDir dir;
    fixtures::ImageHeader first = Img("1", "1");
    first.pixelBytes = 64;
    fixtures::WriteFileSet(dir / "src", {{"IM0", first}, {"IM1", first}});
    for (const auto& [file, echo] : {std::pair{"IM0", "1"}, std::pair{"IM1", "2"}}) {
        AddAttribute(dir / (std::string("src/") + file), DCM_EchoNumbers, echo);
        AddAttribute(dir / (std::string("src/") + file), DCM_PerformedProcedureStepStartDate, "20200131");
    }
    fs::create_directories(fs::u8path(dir / "dest"));
    RunSettings settings = Settings(dir / "src", dir / "dest");
    settings.m_namePattern =
        "{PerformedProcedureStepStartDate:date}/{InstanceNumber}_{0018,0086}{AcquisitionNumber|'x'}";
    EXPECT_EQ(DestNames(CRenameJob().Plan(settings)), (std::vector<std::string>{"1_1x", "1_2x"}));
    const RunPlan plan = CRenameJob().Plan(settings);
    EXPECT_EQ(plan.transfers[0].destPath, platform::JoinPath(platform::JoinPath(dir / "dest", "2020-01-31"), "1_1x"));
}

// Where the destination's file system ignores letter case, a name that
// differs from a file there only in case is taken.
TEST(PatternRun, LetterCaseFollowsTheDestination)
{
    TempDir dir;
    const RunSettings settings = ThreeImages(dir, "{StudyDescription}/{SeriesNumber}_{InstanceNumber}.dcm");
    fixtures::WriteBytes(dir / "dest/head/1_1.DCM", "someone else's");
    const RunPlan plan = CRenameJob().Plan(settings);
    const bool ignoresCase = platform::IgnoresLetterCase(dir / "dest");
    EXPECT_EQ(plan.transfers[0].collides, ignoresCase);
    EXPECT_FALSE(plan.transfers[1].collides);
}

TEST(PatternRun, PartThatCannotFitKeepsTheRunFromStarting)
{
    TempDir dir;
    const RunSettings settings = ThreeImages(dir, std::string(300, 'x') + "/{InstanceNumber}");
    RecordingFeedback feedback;
    EXPECT_EQ(CRenameJob().Run(settings, feedback), RunOutcome::NotStarted);
    ASSERT_FALSE(feedback.Errors().empty());
    EXPECT_NE(feedback.Errors().front().find("too long"), std::string::npos) << feedback.Errors().front();
    EXPECT_TRUE(ListTree(dir / "dest").empty());
    EXPECT_TRUE(CRenameJob().Plan(settings).Blocked());
}
