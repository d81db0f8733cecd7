// SPDX-License-Identifier: BSD-3-Clause
// Where a run's images come from: a scan of the folder instead of its
// DICOMDIR, the DICOMDIR checked against the folder, several folders in one
// run, and images that are already in the destination.
#include "EngineTestSupport.h"
#include "fixtures/PydicomFileSet.h"
#include "transfer/Duplicates.h"

#include "engine/RenameService.h"
#include "platform/PathJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace engine;

using namespace enginetest;
using fixtures::FileSetImage;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;
using fixtures::WriteBytes;

namespace fs = std::filesystem;

namespace {

RunSettings WithMode(RunSettings settings, SourceMode mode)
{
    settings.m_sourceMode = mode;
    if (mode == SourceMode::Scan)
        settings.m_dicomDirPath.clear();
    return settings;
}

fixtures::ImageHeader WithUid(fixtures::ImageHeader header, const std::string& uid)
{
    header.sopInstanceUid = uid;
    return header;
}

// Every plan's (source, name) pairs, sorted: a scan takes the images in
// its own order.
std::vector<std::pair<std::string, std::string>> SourcesAndNames(const RunPlan& plan)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const PlannedTransfer& transfer : plan.transfers)
        pairs.emplace_back(transfer.sourcePath, BaseName(transfer.destPath));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The same file with a file meta group one element longer: what another
// export of the same image may write.
std::string WithLongerMeta(const std::string& bytes)
{
    // The group length (0002,0000) UL follows "DICM"; the element added goes
    // at the end of the group.
    const std::uint64_t metaEnd = DataSetOffset(bytes);
    std::string added("\x02\x00\x16\x00"
                      "AE\x04\x00"
                      "TEST",
                      12);
    std::string changed = bytes.substr(0, metaEnd) + added + bytes.substr(metaEnd);
    std::uint32_t groupLength = 0;
    for (int i = 3; i >= 0; --i)
        groupLength = groupLength << 8 | static_cast<unsigned char>(changed[140 + i]);
    groupLength += 12;
    for (int i = 0; i < 4; ++i)
        changed[140 + i] = static_cast<char>(groupLength >> (8 * i) & 0xff);
    return changed;
}

} // namespace

// A scan of a file set whose DICOMDIR is right names every image as the
// DICOMDIR's walk does, with the date option and without.
TEST(Scan, NamesAsTheDicomDirWalkDoes)
{
    TempDir dir;
    fs::create_directory(fs::u8path(dir / "src"));
    for (const char* folder : {"77654033", "98892001", "98892003", "DICOMDIR"})
        fs::copy(fs::u8path(std::string(fixtures::kPydicomDicomDirTests) + "/" + folder),
                 fs::u8path(dir / (std::string("src/") + folder)), fs::copy_options::recursive);
    for (const bool useDate : {false, true}) {
        const RunSettings settings = Settings(dir / "src", dir / "out", useDate);
        const RunPlan walked = RenameService::Plan(settings);
        const RunPlan scanned = RenameService::Plan(WithMode(settings, SourceMode::Scan));
        ASSERT_EQ(walked.transfers.size(), std::size(fixtures::kPydicomImages));
        EXPECT_EQ(SourcesAndNames(scanned), SourcesAndNames(walked)) << "date: " << useDate;
        EXPECT_EQ(scanned.count.foundByScan, walked.transfers.size());
        EXPECT_EQ(scanned.count.listed, 0u);
        EXPECT_EQ(walked.count.listed, walked.transfers.size());
    }
}

// What a scan takes and what it leaves: only DICOM files, in a file set's
// order, never a DICOMDIR, a hidden file or the destination inside the
// source.
TEST(Scan, TakesDicomFilesOnlyInSetOrder)
{
    TempDir dir;
    const std::string src = dir / "src";
    fixtures::ImageHeader second = Img("2", "1");
    second.withMetaHeader = false; // a bare data set
    fixtures::WriteImage(src + "/B/IM1", second);
    fixtures::WriteImage(src + "/A/IM9", Img("1", "2"));
    fixtures::WriteImage(src + "/Z/IM0", Img("1", "1"));
    fixtures::WriteImage(src + "/.tmp-copy", Img("1", "3"));    // a killed run's temporary
    fixtures::WriteImage(src + "/out/DONE.IMA", Img("7", "7")); // the destination, inside
    fixtures::WriteSimpleDicomDir(src + "/DICOMDIR", {"A\\IM9"});
    WriteBytes(src + "/README.TXT", "not an image");
    WriteBytes(src + "/GROUP8.BIN", std::string("\x08\x00\x05\x00", 4) + "plain bytes, no UIDs");

    const RunPlan plan = RenameService::Plan(WithMode(Settings(src, src + "/out"), SourceMode::Scan));
    std::vector<std::string> sources;
    for (const PlannedTransfer& transfer : plan.transfers) {
        std::string relative = transfer.sourcePath.substr(src.size() + 1);
        std::replace(relative.begin(), relative.end(), platform::kPathSeparator, '/');
        sources.push_back(relative);
    }
    // Series 1 before series 2, and instance 1 before instance 2.
    EXPECT_EQ(sources, (std::vector<std::string>{"Z/IM0", "A/IM9", "B/IM1"}));
    EXPECT_EQ(DestNames(plan), (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA",
                                                         "DOE_JOHN.MR.HEAD.2.1.IMA"}));
}

#ifndef _WIN32
// A link that leads out of the source is not followed, and is reported; one
// that leads inside finds nothing twice.
TEST(Scan, ReportsLinksThatLeadOutside)
{
    TempDir dir;
    fixtures::WriteImage(dir / "src/IM0", Img("1", "1"));
    fixtures::WriteImage(dir / "elsewhere/IM0", Img("1", "2"));
    fs::create_symlink(fs::u8path(dir / "elsewhere/IM0"), fs::u8path(dir / "src/OUTSIDE"));
    fs::create_symlink(fs::u8path(dir / "src/IM0"), fs::u8path(dir / "src/INSIDE"));

    const RunPlan plan = RenameService::Plan(WithMode(Settings(dir / "src", dir / "out"), SourceMode::Scan));
    EXPECT_EQ(DestNames(plan), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
    ASSERT_EQ(plan.warnings.size(), 1u);
    EXPECT_NE(plan.warnings[0].text.find(dir / "src/OUTSIDE"), std::string::npos) << plan.warnings[0].text;
}
#endif

// A scan renaming in place, with the delete-source option: the images leave
// their folders, which go once empty; the DICOMDIR and other files stay.
// Run again, it finds every image done.
TEST(Scan, MoveInPlaceRemovesOnlyTheFoldersItEmpties)
{
    TempDir dir;
    const std::string src = dir / "src";
    fixtures::WriteFileSet(
        src,
        {{"DICOM\\ST0\\IM0", Img("1", "1")}, {"DICOM\\ST0\\IM1", Img("1", "2")}, {"DICOM\\ST1\\IM0", Img("2", "1")}});
    WriteBytes(src + "/DICOM/ST1/NOTES.TXT", "kept");
    const RunSettings settings = WithMode(Settings(src, src, false, true), SourceMode::Scan);

    RecordingFeedback feedback;
    ASSERT_EQ(CRenameJob().Run(settings, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(src), (std::vector<std::string>{"DICOM/", "DICOM/ST1/", "DICOM/ST1/NOTES.TXT", "DICOMDIR",
                                                       "DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA",
                                                       "DOE_JOHN.MR.HEAD.2.1.IMA"}));

    const RunPlan again = RenameService::Plan(settings);
    EXPECT_EQ(again.CountDone(), 3u);
    EXPECT_FALSE(again.Blocked());
}

struct AutoCase
{
    const char* label;
    bool removeDicomDir;
    bool removeListedFile;
    bool damageDicomDir;
    bool expectScan;
};

void PrintTo(const AutoCase& c, std::ostream* os)
{
    *os << c.label;
}

class AutoSource : public ::testing::TestWithParam<AutoCase>
{};

// The automatic mode trusts the DICOMDIR while it is readable, names images
// and every one of them is found; else it scans, and says why.
TEST_P(AutoSource, ScansOnlyWhereTheDicomDirFails)
{
    const AutoCase& c = GetParam();
    TempDir dir;
    const std::string src = dir / "src";
    fixtures::WriteFileSet(src, {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    fixtures::WriteImage(src + "/EXTRA", Img("1", "3")); // only a scan finds it
    if (c.removeListedFile)
        fs::remove(fs::u8path(src + "/IM1"));
    if (c.removeDicomDir)
        fs::remove(fs::u8path(src + "/DICOMDIR"));
    if (c.damageDicomDir)
        WriteBytes(src + "/DICOMDIR", "DICM but not really");
    RunSettings settings = Settings(src, dir / "out");
    settings.m_sourceMode = SourceMode::Auto;
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(settings, problem)) << problem;

    const RunPlan plan = RenameService::Plan(settings);
    EXPECT_EQ(plan.count.foundByScan > 0, c.expectScan);
    EXPECT_EQ(plan.count.listed > 0, !c.expectScan);
    const bool said = std::any_of(plan.warnings.begin(), plan.warnings.end(), [](const RunWarning& warning) {
        return warning.text.find("found by a scan") != std::string::npos;
    });
    EXPECT_EQ(said, c.expectScan);
    EXPECT_FALSE(plan.Blocked());
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSource,
                         ::testing::Values(AutoCase{"DicomDirRight", false, false, false, false},
                                           AutoCase{"NoDicomDir", true, false, false, true},
                                           AutoCase{"ListedFileGone", false, true, false, true},
                                           AutoCase{"DicomDirUnreadable", false, false, true, true}),
                         [](const ::testing::TestParamInfo<AutoCase>& param) { return param.param.label; });

// Checked against the folder, the DICOMDIR's walk warns of a DICOM file it
// does not list and of a record whose identity is not its file's; names and
// the plan stay as they were.
TEST(DicomDirCheck, WarnsOfUnlistedFilesAndIdentitiesThatDiffer)
{
    TempDir dir;
    const std::string src = dir / "src";
    fixtures::WriteImage(src + "/IM0", WithUid(Img("1", "1"), "1.2.3.1"));
    fixtures::WriteImage(src + "/IM1", WithUid(Img("1", "2"), "1.2.3.2"));
    fixtures::WriteImage(src + "/LOST", Img("1", "3"));
    WriteBytes(src + "/README.TXT", "not an image");
    fixtures::DirRecord first = fixtures::Image(std::string("IM0"));
    first.instanceUid = "1.2.3.1";
    fixtures::DirRecord second = fixtures::Image(std::string("IM1"));
    second.instanceUid = "1.2.3.99";
    fixtures::WriteDicomDir(src + "/DICOMDIR",
                            {fixtures::Patient({fixtures::Study({fixtures::Series({first, second})})})});

    RunSettings settings = Settings(src, dir / "out");
    const RunPlan plain = RenameService::Plan(settings);
    EXPECT_FALSE(plain.count.notListed);
    settings.m_checkDicomDir = true;
    const RunPlan checked = RenameService::Plan(settings);

    EXPECT_EQ(DestNames(checked), DestNames(plain));
    ASSERT_EQ(checked.count.notListed, std::optional<std::size_t>(1));
    std::string warnings;
    for (const RunWarning& warning : checked.warnings)
        warnings += warning.text + "\n";
    EXPECT_NE(warnings.find("does not list the DICOM file " + platform::JoinPath(src, "LOST")), std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("1.2.3.99, but the file holds the image 1.2.3.2"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("README"), std::string::npos) << warnings;
    EXPECT_EQ(checked.warnings.size(), 2u);
}

// Several source folders make one run: one list, zero-filled and checked
// for clashes together.
TEST(SeveralSources, AreNamedAsOneRun)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "a", {{"IM0", Img("1", "1")}});
    fixtures::WriteFileSet(dir / "b", {{"IM0", Img("1", "10")}});
    fs::create_directory(fs::u8path(dir / "out"));
    RunSettings settings = Settings(dir / "a", dir / "out");
    settings.m_moreSources = {dir / "b"};

    RecordingFeedback feedback;
    CRenameJob job;
    ASSERT_EQ(job.Run(settings, feedback), RunOutcome::Completed) << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.01.IMA", "DOE_JOHN.MR.HEAD.1.10.IMA"}));
    EXPECT_EQ(job.Images()[1].m_source, 1u);
}

// With duplicates skipped, the same study from three discs leaves one copy
// of each image, whatever file meta group each disc wrote; the same
// identity with other data stops the run before it starts.
TEST(SkipIdentical, KeepsOneCopyAndStopsAtAConflict)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "disc1",
                           {{"IM0", WithUid(Img("1", "1"), "1.2.3.1")}, {"IM1", WithUid(Img("1", "2"), "1.2.3.2")}});
    fixtures::CopyTree(dir / "disc1", dir / "disc2");
    WriteBytes(dir / "disc2/IM0", WithLongerMeta(ReadBytes(dir / "disc2/IM0")));
    fixtures::WriteFileSet(dir / "disc3", {{"IM5", WithUid(Img("1", "3"), "1.2.3.3")}});
    fs::create_directory(fs::u8path(dir / "out"));
    RunSettings settings = Settings(dir / "disc1", dir / "out");
    settings.m_moreSources = {dir / "disc2", dir / "disc3"};

    // Without the option, the second disc's names are taken.
    EXPECT_TRUE(RenameService::Plan(settings).Blocked());

    settings.m_skipIdentical = true;
    RecordingFeedback feedback;
    ASSERT_EQ(RenameService::Run(settings, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(dir / "out"), (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA",
                                                               "DOE_JOHN.MR.HEAD.1.3.IMA"}));
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA"), ReadBytes(dir / "disc1/IM0"));

    // Running the second disc again transfers nothing.
    RunSettings again = Settings(dir / "disc2", dir / "out");
    again.m_skipIdentical = true;
    const RunPlan rerun = RenameService::Plan(again);
    EXPECT_EQ(rerun.count.transferred, 0u);
    EXPECT_EQ(rerun.count.duplicates + rerun.count.alreadyThere, 2u);
    EXPECT_FALSE(rerun.Blocked());

    // Another image under a known identity: the run does not start.
    fixtures::WriteFileSet(dir / "disc4", {{"IM0", WithUid(Img("9", "9"), "1.2.3.2")}});
    RunSettings conflicting = Settings(dir / "disc4", dir / "out");
    conflicting.m_skipIdentical = true;
    const std::vector<std::string> before = ListTree(dir.Path());
    RecordingFeedback stopped;
    EXPECT_EQ(RenameService::Run(conflicting, stopped), RunOutcome::NotStarted);
    EXPECT_EQ(ListTree(dir.Path()), before);
    const RunPlan plan = RenameService::Plan(conflicting);
    ASSERT_EQ(plan.conflicts.size(), 1u);
    EXPECT_EQ(plan.conflicts[0].otherPath, dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA");
    EXPECT_EQ(plan.conflicts[0].instanceUid, "1.2.3.2");
}

// Moved with duplicates skipped, a duplicate's source goes like any moved
// image's, unless it is the very file that stays in the destination.
TEST(SkipIdentical, NeverRemovesTheFileThatStays)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", WithUid(Img("1", "1"), "1.2.3.1")}});
    fs::create_directory(fs::u8path(dir / "out"));
    fs::create_hard_link(fs::u8path(dir / "src/IM0"), fs::u8path(dir / "out/KEPT.IMA"));
    RunSettings settings = Settings(dir / "src", dir / "out", false, true);
    settings.m_skipIdentical = true;

    RecordingFeedback feedback;
    const RunOutcome outcome = RenameService::Run(settings, feedback);
    EXPECT_NE(outcome, RunOutcome::NotStarted) << ::testing::PrintToString(feedback.Errors());
    EXPECT_TRUE(Exists(dir / "out/KEPT.IMA"));
    EXPECT_TRUE(Exists(dir / "src/IM0"));
}

// Where a DICOM file's data set starts, for the comparison of duplicates.
TEST(SkipIdentical, FindsWhereTheDataSetStarts)
{
    TempDir dir;
    fixtures::WriteImage(dir / "part10", Img("1", "1"));
    fixtures::ImageHeader bare = Img("1", "1");
    bare.withMetaHeader = false;
    fixtures::WriteImage(dir / "bare", bare);
    const std::string part10 = ReadBytes(dir / "part10");
    const std::uint64_t offset = DataSetOffset(part10);
    ASSERT_GT(offset, 132u);
    EXPECT_EQ(part10.substr(offset, 2), std::string("\x08\x00", 2)); // the first element after the meta group
    EXPECT_EQ(DataSetOffset(WithLongerMeta(part10)), offset + 12);
    EXPECT_EQ(DataSetOffset(ReadBytes(dir / "bare")), 0u);
    EXPECT_EQ(DataSetOffset(std::string("short")), 0u);
}
