// SPDX-License-Identifier: BSD-3-Clause
// A run that would clash does not start, and a run that stopped (killed,
// or failed halfway) is finished by running it again with the same options.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace engine;

using namespace enginetest;
using fixtures::FileSetImage;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

fixtures::ImageHeader Dated(const char* series, const char* instance, const char* date)
{
    fixtures::ImageHeader header = Img(series, instance);
    header.seriesDate = std::string(date);
    return header;
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& entry : ListTree(folder))
        if (entry.back() != '/')
            contents[entry] = ReadBytes(folder + "/" + entry);
    return contents;
}

struct ClashCase
{
    const char* label;
    const char* firstDate;
    const char* secondDate;
    bool useDate;
    const char* takenName;
    const char* explanation; // after the earlier image is named
};

void PrintTo(const ClashCase& c, std::ostream* os)
{
    *os << c.label;
}

class Clash : public ::testing::TestWithParam<ClashCase>
{};

// A set whose first two images get one name, renamed in place: nothing
// moves, the set and its DICOMDIR stay whole, and the hint says what would
// tell the two apart, or that nothing would.
TEST_P(Clash, InPlaceRunDoesNotStartAndSaysWhy)
{
    const ClashCase& c = GetParam();
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", {{"DICOM\\A", Dated("1", "1", c.firstDate)},
                                         {"DICOM\\B", Dated("1", "1", c.secondDate)},
                                         {"DICOM\\C", Dated("1", "2", c.firstDate)}});
    const std::map<std::string, std::string> before = Contents(dir / "set");

    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "set", dir / "set", c.useDate, true), feedback);

    EXPECT_EQ(outcome, RunOutcome::NotStarted);
    EXPECT_EQ(Contents(dir / "set"), before);
    const std::string taken = dir / ("set/" + std::string(c.takenName));
    const std::vector<RecordingFeedback::Event> expected = {
        {true, "1 of 3 destination names are taken.\nThe first is " + taken + ".\nNothing was copied or moved."}};
    EXPECT_EQ(feedback.events, expected);
    ASSERT_EQ(feedback.details.size(), 1u);
    EXPECT_EQ(feedback.details[0], "Source: " + (dir / "set/DICOM/B") + "\nDestination: " + taken +
                                       "\nAn earlier image of this run, " + (dir / "set/DICOM/A") +
                                       ", gets the same name. " + c.explanation);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, Clash,
    ::testing::Values(ClashCase{"DatesDiffer", "20200101", "20210304", false, "DOE_JOHN.MR.HEAD.1.1.IMA",
                                "Their series dates differ: \"Use Date in Filenames\" tells them apart."},
                      ClashCase{"SameDate", "20200101", "20200101", false, "DOE_JOHN.MR.HEAD.1.1.IMA",
                                "The two images agree in every part of the name (patient, modality, description, "
                                "series, instance), so they cannot share one folder under these names."},
                      ClashCase{"SameDateWithTheDateOn", "20200101", "20200101", true,
                                "DOE_JOHN.MR.HEAD.1.1.2020-01-01.IMA",
                                "The two images agree in every part of the name (patient, modality, description, "
                                "series, instance and date), so they cannot share one folder under these names."}),
    [](const ::testing::TestParamInfo<ClashCase>& param) { return param.param.label; });

// Six images in two series of a nested set, as a CD holds them.
std::vector<FileSetImage> NestedSet()
{
    return {{"DICOM\\ST000\\SE000\\IM000", Img("1", "1")}, {"DICOM\\ST000\\SE000\\IM001", Img("1", "2")},
            {"DICOM\\ST000\\SE000\\IM002", Img("1", "3")}, {"DICOM\\ST000\\SE001\\IM000", Img("2", "1")},
            {"DICOM\\ST000\\SE001\\IM001", Img("2", "2")}, {"DICOM\\ST000\\SE001\\IM002", Img("2", "3")}};
}

const std::vector<std::string> kNestedNames = {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA",
                                               "DOE_JOHN.MR.HEAD.1.3.IMA", "DOE_JOHN.MR.HEAD.2.1.IMA",
                                               "DOE_JOHN.MR.HEAD.2.2.IMA", "DOE_JOHN.MR.HEAD.2.3.IMA"};

const std::vector<std::string> kEmptiedFolders = {"DICOM/", "DICOM/ST000/", "DICOM/ST000/SE000/", "DICOM/ST000/SE001/"};

std::vector<std::string> Sorted(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

void MoveFile(const std::string& from, const std::string& to)
{
    fs::rename(fs::u8path(from), fs::u8path(to));
}

struct KilledMoveCase
{
    const char* label;
    bool inPlace;
    bool deleteSource;
    RunOutcome outcome;                // of the run that finishes the job: as of an uninterrupted one
    std::vector<std::string> setAfter; // the source folder's tree then
};

void PrintTo(const KilledMoveCase& c, std::ostream* os)
{
    *os << c.label;
}

class KilledMove : public ::testing::TestWithParam<KilledMoveCase>
{};

// A move killed after its second image left those two under their names
// and the rest in place, the DICOMDIR describing all six: the same run again
// skips the two, moves the rest, and ends as an uninterrupted run ends.
TEST_P(KilledMove, IsFinishedByTheSameRun)
{
    const KilledMoveCase& c = GetParam();
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", NestedSet());
    const std::string dest = c.inPlace ? dir / "set" : dir / "out";
    if (!c.inPlace) {
        ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    }
    std::vector<std::string> bytes;
    for (const FileSetImage& image : NestedSet()) {
        std::string path = image.fileId;
        std::replace(path.begin(), path.end(), '\\', '/');
        bytes.push_back(ReadBytes(dir / ("set/" + path)));
    }
    MoveFile(dir / "set/DICOM/ST000/SE000/IM000", dest + "/" + kNestedNames[0]);
    MoveFile(dir / "set/DICOM/ST000/SE000/IM001", dest + "/" + kNestedNames[1]);

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(Settings(dir / "set", dest, false, c.deleteSource), feedback), c.outcome);

    EXPECT_TRUE(feedback.Errors().empty()) << feedback.details.front();
    EXPECT_EQ(feedback.warnings,
              std::vector<std::string>{"2 of 6 images were transferred by an earlier run that stopped; they are "
                                       "skipped."});
    EXPECT_EQ(ListTree(dir / "set"), c.setAfter);
    for (std::size_t index = 0; index < kNestedNames.size(); ++index)
        EXPECT_EQ(ReadBytes(dest + "/" + kNestedNames[index]), bytes[index]) << kNestedNames[index];
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledMove,
                         ::testing::Values(KilledMoveCase{"InPlace", true, false, RunOutcome::Completed,
                                                          Sorted({"DICOMDIR"}, Sorted(kEmptiedFolders, kNestedNames))},
                                           KilledMoveCase{"InPlaceDeletingTheSource", true, true,
                                                          RunOutcome::SourcesNotRemoved,
                                                          Sorted(kEmptiedFolders, kNestedNames)},
                                           KilledMoveCase{"ToAnotherFolderDeletingTheSource", false, true,
                                                          RunOutcome::SourcesNotRemoved, kEmptiedFolders}),
                         [](const ::testing::TestParamInfo<KilledMoveCase>& param) { return param.param.label; });

// A copy stopped after its third image: the same run again skips the copies
// made, makes the rest, and every copy holds its source's bytes.
TEST(Rerun, FinishesAStoppedCopy)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", NestedSet());
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    {
        RecordingFeedback feedback;
        CRenameJob job;
        ASSERT_EQ(job.Run(Settings(dir / "set", dir / "out"), feedback), RunOutcome::Completed);
    }
    for (std::size_t index = 3; index < kNestedNames.size(); ++index)
        fs::remove(fs::u8path(dir / ("out/" + kNestedNames[index])));
    const std::map<std::string, std::string> set = Contents(dir / "set");

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(Settings(dir / "set", dir / "out"), feedback), RunOutcome::Completed);

    EXPECT_EQ(feedback.warnings,
              std::vector<std::string>{"3 of 6 images were transferred by an earlier run that stopped; they are "
                                       "skipped."});
    EXPECT_EQ(Contents(dir / "set"), set);
    EXPECT_EQ(ListTree(dir / "out"), kNestedNames);
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA"), set.at("DICOM/ST000/SE000/IM000"));
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.2.3.IMA"), set.at("DICOM/ST000/SE001/IM002"));
}

// A move across file systems stopped after naming a copy and before
// removing its source left both: the re-run takes the copy as done and
// removes the source, as the move would have.
TEST(Rerun, MoveStoppedBeforeRemovingItsSourceRemovesItNow)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", NestedSet());
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    const std::string image = ReadBytes(dir / "set/DICOM/ST000/SE000/IM000");
    fixtures::WriteBytes(dir / ("out/" + kNestedNames[0]), image);

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(Settings(dir / "set", dir / "out", false, true), feedback), RunOutcome::SourcesNotRemoved);
    EXPECT_EQ(ListTree(dir / "set"), kEmptiedFolders);
    EXPECT_EQ(ListTree(dir / "out"), kNestedNames);
    EXPECT_EQ(ReadBytes(dir / ("out/" + kNestedNames[0])), image);
}

// In place, an image whose file already carries its new name is done, and
// is its own source: removing the sources leaves it.
TEST(Rerun, ImageAlreadyUnderItsNameInPlaceStays)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", {{"DOE_JOHN.MR.HEAD.1.1.IMA", Img("1", "1")}, {"IM2", Img("1", "2")}});
    const std::string image = ReadBytes(dir / "set/DOE_JOHN.MR.HEAD.1.1.IMA");

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(Settings(dir / "set", dir / "set", false, true), feedback), RunOutcome::Completed);
    EXPECT_EQ(ListTree(dir / "set"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
    EXPECT_EQ(ReadBytes(dir / "set/DOE_JOHN.MR.HEAD.1.1.IMA"), image);
}

// The moved image is found by its identity, not by its name: one renamed by
// hand to anything is still the image, and takes its name's values along.
TEST(Rerun, MovedImageIsFoundByItsIdentity)
{
    TempDir dir;
    std::vector<FileSetImage> images = NestedSet();
    images[5].header = Img("2", "10");
    fixtures::WriteFileSet(dir / "set", images);
    MoveFile(dir / "set/DICOM/ST000/SE001/IM002", dir / "set/renamed by hand");

    const RunPlan plan = CRenameJob().Plan(Settings(dir / "set", dir / "set"));
    ASSERT_EQ(plan.transfers.size(), 6u);
    EXPECT_FALSE(plan.Blocked());
    EXPECT_TRUE(plan.transfers[5].done);
    EXPECT_EQ(plan.transfers[5].destPath, dir / "set/renamed by hand");
    // Its instance number, read from where it went, still counts for the
    // zero-fill of its series.
    EXPECT_EQ(plan.CountDone(), 1u);
    EXPECT_EQ(BaseName(plan.transfers[4].destPath), "DOE_JOHN.MR.HEAD.2.02.IMA");
}

// A copy in the way that is not the same file keeps the run from starting.
TEST(Rerun, DifferentFileUnderTheNameIsNotDone)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "set", NestedSet());
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    fixtures::WriteImage(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA", Img("1", "1"));

    const RunPlan plan = CRenameJob().Plan(Settings(dir / "set", dir / "out"));
    EXPECT_EQ(plan.CountDone(), 0u);
    EXPECT_EQ(plan.CountCollisions(), 1u);
    ASSERT_TRUE(plan.firstClash);
    EXPECT_EQ(plan.firstClash->image, 0u);
    EXPECT_FALSE(plan.firstClash->earlier);
}

// A source that is gone, and that no file of the destination holds, keeps
// the run from starting; so does one whose record names no identity.
TEST(Rerun, LostSourceIsNamed)
{
    TempDir dir;
    fixtures::WriteImage(dir / "set/IM0", Img("1", "1"));
    fixtures::DirRecord withoutIdentity = fixtures::Image(std::string("IM1"));
    fixtures::DirRecord withIdentity = fixtures::Image(std::string("IM2"));
    withIdentity.instanceUid = fixtures::NewUid();
    fixtures::WriteDicomDir(dir / "set/DICOMDIR",
                            {fixtures::Patient({fixtures::Study({fixtures::Series(
                                {fixtures::Image(std::string("IM0")), withoutIdentity, withIdentity})})})});

    const RunPlan plan = CRenameJob().Plan(Settings(dir / "set", dir / "set"));
    ASSERT_EQ(plan.transfers.size(), 3u);
    EXPECT_FALSE(plan.transfers[0].sourceMissing);
    EXPECT_TRUE(plan.transfers[1].sourceMissing);
    EXPECT_EQ(plan.transfers[1].instanceUid, "");
    EXPECT_TRUE(plan.transfers[2].sourceMissing);
    EXPECT_EQ(plan.transfers[2].instanceUid, *withIdentity.instanceUid);
    EXPECT_TRUE(plan.Blocked());

    RecordingFeedback feedback;
    CRenameJob job;
    EXPECT_EQ(job.Run(Settings(dir / "set", dir / "set"), feedback), RunOutcome::NotStarted);
    ASSERT_EQ(feedback.details.size(), 1u);
    EXPECT_EQ(feedback.details[0], "Source: " + (dir / "set/IM1") +
                                       "\nIts DICOMDIR record names no SOP Instance UID, by which it could be found.");
    EXPECT_TRUE(fixtures::Exists(dir / "set/IM0"));
}

} // namespace
