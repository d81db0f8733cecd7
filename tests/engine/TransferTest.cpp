// SPDX-License-Identifier: BSD-3-Clause
// Whole runs on real folders: copy and move, progress and error texts, the
// stop at the first failed file, and the removal of the sources.
#include "EngineTestSupport.h"
#include "engine/transfer/FileTransfer.h"
#include "engine/Messages.h"
#ifndef _WIN32
#include "fixtures/FaultShimChild.h"
#endif

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace engine;

using namespace enginetest;
using fixtures::FileSetImage;
using fixtures::ListTree;
using fixtures::NameTakingFeedback;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace {

const std::string kCopyError =
    "Error copying/moving file(s).\nMake sure the source folder is readable and the\ndestination folder is writeable.";
const std::string kDoneWithNote = "DONE!  Could not remove source files/folders.";

// Three images in one folder at the top of the source; names N0..N2 below.
std::vector<FileSetImage> ThreeImages(const std::string& folder = "IMAGES")
{
    return {{folder + "\\IM0", Img("1", "1")}, {folder + "\\IM1", Img("1", "2")}, {folder + "\\IM2", Img("2", "1")}};
}

const std::vector<std::string> kThreeNames = {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA",
                                              "DOE_JOHN.MR.HEAD.2.1.IMA"};

const std::vector<std::string> kThreeProgress = {"Working... (file 0/3)", "Working... (file 1/3)",
                                                 "Working... (file 2/3)"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void MakeFolder(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

} // namespace

TEST(Transfer, CopyModeCopiesEveryFileAndLeavesTheSourceAlone)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", ThreeImages());
    MakeFolder(dir / "out");
    const std::vector<std::string> sourceBefore = ListTree(dir / "src");
    const std::string original = ReadBytes(dir / "src/IMAGES/IM1");

    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out"), feedback);

    EXPECT_EQ(feedback.Statuses(), kThreeProgress); // no "DONE!" without the delete option
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_EQ(ListTree(dir / "out"), kThreeNames);
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA"), original);
    EXPECT_EQ(ListTree(dir / "src"), sourceBefore);
}

// A run that finds no image is not a success: it says so, shows no "DONE!"
// and, even with the delete option, removes nothing.
struct EmptyRunCase
{
    const char* label;
    enum
    {
        NoRecords,
        Unparsable,
        Missing
    } dicomDir;
    bool deleteSource;
};

class EmptyRun : public ::testing::TestWithParam<EmptyRunCase>
{};

TEST_P(EmptyRun, IsReportedAndChangesNothing)
{
    TempDir dir;
    MakeFolder(dir / "src");
    MakeFolder(dir / "src/IMAGES");
    fixtures::WriteImage(dir / "src/IMAGES/IM0");
    switch (GetParam().dicomDir) {
    case EmptyRunCase::NoRecords: fixtures::WriteDicomDir(dir / "src/DICOMDIR", {fixtures::Patient({})}); break;
    case EmptyRunCase::Unparsable: fixtures::WriteBytes(dir / "src/DICOMDIR", "not a DICOMDIR"); break;
    case EmptyRunCase::Missing: break;
    }
    MakeFolder(dir / "out");
    const std::vector<std::string> sourceBefore = ListTree(dir / "src");

    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out", false, GetParam().deleteSource), feedback);

    EXPECT_EQ(feedback.Errors(), std::vector<std::string>{messages::kNothingToTransfer});
    EXPECT_TRUE(feedback.Statuses().empty());
    EXPECT_EQ(outcome, RunOutcome::NothingToTransfer);
    EXPECT_TRUE(ListTree(dir / "out").empty());
    EXPECT_EQ(ListTree(dir / "src"), sourceBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyRun,
                         ::testing::Values(EmptyRunCase{"NoRecordsCopy", EmptyRunCase::NoRecords, false},
                                           EmptyRunCase{"NoRecordsDeleteSource", EmptyRunCase::NoRecords, true},
                                           EmptyRunCase{"UnparsableDeleteSource", EmptyRunCase::Unparsable, true},
                                           EmptyRunCase{"MissingDeleteSource", EmptyRunCase::Missing, true}),
                         [](const ::testing::TestParamInfo<EmptyRunCase>& param) { return param.param.label; });

TEST(Transfer, SameFolderTextMovesInPlace)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    const std::string original = ReadBytes(dir / "src/IM1");
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src"), feedback);
    EXPECT_EQ(ListTree(dir / "src"),
              (std::vector<std::string>{"DICOMDIR", "DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
    EXPECT_EQ(ReadBytes(dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA"), original);
    EXPECT_EQ(feedback.Statuses(), (std::vector<std::string>{"Working... (file 0/2)", "Working... (file 1/2)"}));
}

struct OtherSpelling
{
    const char* label;
    std::string destSuffix; // the same folder, written differently
};

inline void PrintTo(const OtherSpelling& c, std::ostream* os)
{
    *os << c.label;
}

class SameFolderOtherText : public ::testing::TestWithParam<OtherSpelling>
{};

// The folder itself, not the text that names it, decides: the source
// folder written another way is still the source folder, and the images are
// moved to their new names in place instead of being doubled beside it.
TEST_P(SameFolderOtherText, MovesInPlace)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    const std::string original = ReadBytes(dir / "src/IM1");
#ifndef _WIN32
    ASSERT_EQ(::symlink("src", (dir / "SRC").c_str()), 0); // another letter case, same folder
#endif                                                     // Windows finds a folder in any letter case.
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / GetParam().destSuffix), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(ListTree(dir / "src"),
              (std::vector<std::string>{"DICOMDIR", "DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
    EXPECT_EQ(ReadBytes(dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA"), original);
}

// A folder that only looks like the source (another folder of the same
// name elsewhere) gets copies; the sources stay.
TEST(Transfer, FolderOfTheSameNameElsewhereGetsCopies)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}});
    ASSERT_EQ(::mkdir((dir / "other").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "other/src").c_str(), 0755), 0);
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "other/src"), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(ListTree(dir / "src"), (std::vector<std::string>{"DICOMDIR", "IM0"}));
    EXPECT_EQ(ListTree(dir / "other/src"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SameFolderOtherText,
                         ::testing::Values(OtherSpelling{"TrailingSlash", "src/"}, OtherSpelling{"OtherCase", "SRC"},
                                           OtherSpelling{"DotComponent", "src/."}),
                         [](const ::testing::TestParamInfo<OtherSpelling>& param) { return param.param.label; });

// What keeps a run from starting, in either mode: nothing is transferred,
// removed or overwritten, and one box says why, before any progress.
enum class InTheWay
{
    TakenName,  // a file already has the second image's name
    LostSource, // the second image's file is gone, and nothing holds it
};

struct NotStartedCase
{
    const char* label;
    InTheWay inTheWay;
    bool deleteSource;
};

inline void PrintTo(const NotStartedCase& c, std::ostream* os)
{
    *os << c.label;
}

class RunThatWouldStop : public ::testing::TestWithParam<NotStartedCase>
{};

TEST_P(RunThatWouldStop, DoesNotStartAndChangesNothing)
{
    const NotStartedCase& c = GetParam();
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", ThreeImages());
    MakeFolder(dir / "out");
    std::string error;
    std::vector<std::string> details;
    if (c.inTheWay == InTheWay::TakenName) {
        fixtures::WriteBytes(dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA", "keep me");
        error = "1 of 3 destination names are taken.\nThe first is " + (dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA") +
                ".\nNothing was copied or moved.";
        details = {"Source: " + (dir / "src/IMAGES/IM1") + "\nDestination: " + (dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA") +
                   "\nA file of this name is already in the destination folder."};
    } else {
        ASSERT_EQ(::unlink((dir / "src/IMAGES/IM1").c_str()), 0);
        error = "The source file of 1 of 3 images is gone, and no file in the destination folder holds the "
                "image.\nThe first is " +
                (dir / "src/IMAGES/IM1") + ".\nNothing was copied or moved.";
    }
    const std::vector<std::string> sourceBefore = ListTree(dir / "src");
    const std::vector<std::string> destinationBefore = ListTree(dir / "out");

    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out", false, c.deleteSource), feedback);

    // One box, before any progress, and with deletion on no "DONE!" either.
    EXPECT_EQ(outcome, RunOutcome::NotStarted);
    EXPECT_EQ(feedback.events, (std::vector<RecordingFeedback::Event>{{true, error}}));
    if (!details.empty()) {
        EXPECT_EQ(feedback.details, details);
    }
    EXPECT_EQ(ListTree(dir / "src"), sourceBefore);
    EXPECT_EQ(ListTree(dir / "out"), destinationBefore);
    if (c.inTheWay == InTheWay::TakenName) {
        EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA"), "keep me");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunThatWouldStop,
                         ::testing::Values(NotStartedCase{"TakenNameCopy", InTheWay::TakenName, false},
                                           NotStartedCase{"TakenNameMoveAndDelete", InTheWay::TakenName, true},
                                           NotStartedCase{"LostSourceCopy", InTheWay::LostSource, false},
                                           NotStartedCase{"LostSourceMoveAndDelete", InTheWay::LostSource, true}),
                         [](const ::testing::TestParamInfo<NotStartedCase>& param) { return param.param.label; });

TEST(Transfer, FailureOnTheThirdOfManyStopsThereWithTheTextsInOrder)
{
    // Enough images that the headers are read by several threads at once:
    // the transfer still starts after all of them and stops at the third.
    constexpr int kCount = 60;
    TempDir dir;
    std::vector<FileSetImage> images;
    for (int index = 0; index < kCount; ++index)
        images.push_back({"IMAGES\\IM" + std::to_string(index), Img("1", std::to_string(index + 1).c_str())});
    fixtures::WriteFileSet(dir / "src", images);
    MakeFolder(dir / "out");
    NameTakingFeedback feedback("Working... (file 2/60)", dir / "out/DOE_JOHN.MR.HEAD.1.03.IMA");
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out", false, true), feedback);

    const std::vector<RecordingFeedback::Event> expected = {{false, "Working... (file 0/60)"},
                                                            {false, "Working... (file 1/60)"},
                                                            {false, "Working... (file 2/60)"},
                                                            {true, kCopyError}};
    EXPECT_EQ(feedback.events, expected);
    EXPECT_EQ(outcome, RunOutcome::TransferStopped);
    EXPECT_EQ(ListTree(dir / "out"), (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.01.IMA", "DOE_JOHN.MR.HEAD.1.02.IMA",
                                                               "DOE_JOHN.MR.HEAD.1.03.IMA"}));
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.03.IMA"), "another program's file");
    EXPECT_FALSE(Exists(dir / "src/IMAGES/IM0"));
    EXPECT_FALSE(Exists(dir / "src/IMAGES/IM1"));
    for (int index = 2; index < kCount; ++index)
        EXPECT_TRUE(Exists(dir / ("src/IMAGES/IM" + std::to_string(index)))) << index;
    EXPECT_TRUE(Exists(dir / "src/DICOMDIR"));
}

// The transfer step on records made by hand: it says what it did with each
// image, and why it stopped.
TEST(Transfer, TellsWhatItDidWithEachImage)
{
    TempDir dir;
    MakeFolder(dir / "src");
    MakeFolder(dir / "out");
    fixtures::WriteBytes(dir / "src/A", "first image");
    fixtures::WriteBytes(dir / "src/B", "done earlier");
    fixtures::WriteBytes(dir / "src/D", "never reached");
    ImageList images(4);
    const char* const sources[] = {"A", "B", "C", "D"};
    for (std::size_t index = 0; index < images.size(); ++index) {
        images[index].m_sourcePath = dir / (std::string("src/") + sources[index]);
        images[index].m_destPath = dir / (std::string("out/NEW_") + sources[index]);
    }
    images[1].m_done = true; // an earlier run copied it
    // Nothing is at src/C: its copy fails.

    RecordingFeedback feedback;
    const TransferResult result = Transfer(
        Settings(dir / "src", dir / "out"), images,
        SourceCleanupList{SourceCleanup{dir / "src", dir / "src/DICOMDIR", {"A", "B", "C", "D"}, false}}, feedback);

    EXPECT_EQ(result.outcome, RunOutcome::TransferStopped);
    EXPECT_EQ(result.fates, (std::vector<ImageFate>{ImageFate::Transferred, ImageFate::Done, ImageFate::Failed,
                                                    ImageFate::NotReached}));
    EXPECT_EQ(result.failedImage, std::optional<std::size_t>(2));
    EXPECT_EQ(
        result.failure.rfind("Source: " + (dir / "src/C") + "\nDestination: " + (dir / "out/NEW_C") + "\nReason: ", 0),
        0u)
        << result.failure;
    EXPECT_EQ(feedback.details, std::vector<std::string>{result.failure});
    EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"NEW_A"});
    EXPECT_EQ(ReadBytes(dir / "out/NEW_A"), "first image");
    EXPECT_TRUE(Exists(dir / "src/D"));
}

namespace {

// `count` images of one series, instances 1..count, in IMAGES at the top.
std::vector<FileSetImage> OneSeries(int count)
{
    std::vector<FileSetImage> images;
    for (int index = 0; index < count; ++index)
        images.push_back({"IMAGES\\IM" + std::to_string(index), Img("1", std::to_string(index + 1).c_str())});
    return images;
}

std::vector<RecordingFeedback::Event> Progress(int shown, int count)
{
    std::vector<RecordingFeedback::Event> events;
    for (int index = 0; index < shown; ++index)
        events.push_back({false, "Working... (file " + std::to_string(index) + "/" + std::to_string(count) + ")"});
    return events;
}

} // namespace

TEST(Transfer, CopyOfSeveralGroupsNamesEveryImage)
{
    constexpr int kCount = 150; // more than two groups of copies
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", OneSeries(kCount));
    MakeFolder(dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_EQ(feedback.events, Progress(kCount, kCount));
    EXPECT_EQ(outcome, RunOutcome::Completed);
    const std::vector<std::string> names = ListTree(dir / "out");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(names.front(), "DOE_JOHN.MR.HEAD.1.001.IMA");
    EXPECT_EQ(names.back(), "DOE_JOHN.MR.HEAD.1.150.IMA");
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.100.IMA"), ReadBytes(dir / "src/IMAGES/IM99"));
}

#ifndef _WIN32 // Windows names each copy as soon as it is made: no copy waits for a name there.
// The copies of a group get their names only after the group is made; a
// name found taken then stops the run at its image: the images before it
// have their names, and the later ones of the group are dropped and leave
// nothing.
TEST(Transfer, NameTakenWhileItsGroupWaitsStopsThere)
{
    constexpr int kCount = 70;
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", OneSeries(kCount));
    MakeFolder(dir / "out");
    const std::string fourth = dir / "out/DOE_JOHN.MR.HEAD.1.04.IMA";
    NameTakingFeedback feedback("Working... (file 10/70)", fourth);
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out"), feedback);

    std::vector<RecordingFeedback::Event> expected = Progress(64, kCount); // the whole first group was made
    expected.push_back({true, kCopyError});
    EXPECT_EQ(feedback.events, expected);
    ASSERT_EQ(feedback.details.size(), 1u);
    EXPECT_EQ(feedback.details[0], "Source: " + (dir / "src/IMAGES/IM3") + "\nDestination: " + fourth +
                                       "\nReason: " + std::strerror(EEXIST));
    EXPECT_EQ(outcome, RunOutcome::TransferStopped);
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.01.IMA", "DOE_JOHN.MR.HEAD.1.02.IMA",
                                        "DOE_JOHN.MR.HEAD.1.03.IMA", "DOE_JOHN.MR.HEAD.1.04.IMA"}));
    EXPECT_EQ(ReadBytes(fourth), "another program's file");
}

// The flush of the second group fails (made by the fault shim, in a second
// run of this test): the first group has its names, no image of the second
// one does, and the run stops at the second group's first image.
TEST(Transfer, FailedFlushOfAGroupNamesNoneOfIt)
{
    if (!fixtures::InFaultShimChild()) {
        if (::access(VANTREL_FAULTSHIM, R_OK) != 0)
            GTEST_SKIP() << "the fault shim is not built: " << VANTREL_FAULTSHIM;
        TempDir logDir;
        EXPECT_EQ(fixtures::RunUnderFaultShim(VANTREL_FAULTSHIM,
                                              {"FAULTSHIM_OP=syncfs", "FAULTSHIM_NTH=2", "FAULTSHIM_ERRNO=EIO",
                                               "FAULTSHIM_LOG=" + (logDir / "faults")}),
                  0)
            << "the run under the fault shim failed";
        EXPECT_TRUE(Exists(logDir / "faults")) << "the fault was never injected";
        return;
    }

    constexpr int kCount = 70;
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", OneSeries(kCount));
    MakeFolder(dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome = job.Run(Settings(dir / "src", dir / "out"), feedback);

    std::vector<RecordingFeedback::Event> expected = Progress(kCount, kCount);
    expected.push_back({true, kCopyError});
    EXPECT_EQ(feedback.events, expected);
    ASSERT_EQ(feedback.details.size(), 1u);
    EXPECT_EQ(feedback.details[0], "Source: " + (dir / "src/IMAGES/IM64") + "\nDestination: " +
                                       (dir / "out/DOE_JOHN.MR.HEAD.1.65.IMA") + "\nReason: " + std::strerror(EIO));
    EXPECT_EQ(outcome, RunOutcome::TransferStopped);
    const std::vector<std::string> names = ListTree(dir / "out");
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names.back(), "DOE_JOHN.MR.HEAD.1.64.IMA");
    EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.64.IMA"), ReadBytes(dir / "src/IMAGES/IM63"));
}
#endif

TEST(Transfer, MissingDestinationFolderStopsAtTheFirstFile)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", ThreeImages());
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "nowhere"), feedback);
    EXPECT_EQ(feedback.Errors(), std::vector<std::string>{kCopyError});
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

#ifndef _WIN32 // POSIX permission bits; the Windows suite checks the read-only attribute.
TEST(Transfer, CopyModeNeverChangesAReadOnlySource)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}});
    ASSERT_EQ(::chmod((dir / "src/IM0").c_str(), 0444), 0);
    MakeFolder(dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out"), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(Mode(dir / "src/IM0"), 0444u);
    EXPECT_EQ(Mode(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA"), 0444u); // the copy keeps the mode too
}

TEST(Transfer, MoveModeClearsTheReadOnlyBitEvenWhenTheMoveFails)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}});
    ASSERT_EQ(::chmod((dir / "src/IM0").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "src/IM1").c_str(), 0444), 0);
    NameTakingFeedback feedback("Working... (file 1/2)", dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA");
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src"), feedback);
    EXPECT_EQ(feedback.Errors(), std::vector<std::string>{kCopyError});
    EXPECT_EQ(Mode(dir / "src/DOE_JOHN.MR.HEAD.1.1.IMA"), 0644u); // moved, without the bit
    EXPECT_EQ(Mode(dir / "src/IM1"), 0644u);                      // not moved, bit gone all the same
    EXPECT_EQ(ReadBytes(dir / "src/DOE_JOHN.MR.HEAD.1.2.IMA"), "another program's file");
}
#endif

struct RemovalCase
{
    const char* label;
    std::vector<FileSetImage> images;
    bool sameFolder;                       // destination = source folder text
    std::string expectedStatus;            // the final status text
    std::vector<std::string> expectedLeft; // what the source folder holds afterwards
};

inline void PrintTo(const RemovalCase& c, std::ostream* os)
{
    *os << c.label;
}

class Removal : public ::testing::TestWithParam<RemovalCase>
{};

TEST_P(Removal, RemovesWhatCanGoAndSaysSo)
{
    const RemovalCase& c = GetParam();
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", c.images);
    MakeFolder(dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    const RunOutcome outcome =
        job.Run(Settings(dir / "src", c.sameFolder ? dir / "src" : dir / "out", false, true), feedback);

    std::vector<std::string> progress;
    for (std::size_t i = 0; i < c.images.size(); ++i)
        progress.push_back("Working... (file " + std::to_string(i) + "/" + std::to_string(c.images.size()) + ")");
    EXPECT_EQ(feedback.Statuses(), Concat(progress, {c.expectedStatus}));
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(outcome, c.expectedStatus == "DONE!" ? RunOutcome::Completed : RunOutcome::SourcesNotRemoved);
    EXPECT_EQ(ListTree(dir / "src"), c.expectedLeft);
    if (!c.sameFolder) {
        EXPECT_EQ(ListTree(dir / "out").size(), c.images.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Removal,
    ::testing::Values(
        RemovalCase{"EmptiedFolderIsRemoved", ThreeImages(), false, "DONE!", {}},
        RemovalCase{"NestedFoldersKeepTheTopFolder",
                    {{"DICOM\\ST0\\SE0\\IM0", Img("1", "1")}, {"DICOM\\ST0\\SE1\\IM0", Img("2", "1")}},
                    false,
                    kDoneWithNote,
                    {"DICOM/", "DICOM/ST0/", "DICOM/ST0/SE0/", "DICOM/ST0/SE1/"}},
        RemovalCase{"FilesAtTheTopAreMovedAway", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}}, false, "DONE!", {}},
        RemovalCase{"InPlaceKeepsTheRenamedImages",
                    ThreeImages(),
                    true,
                    "DONE!",
                    {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA", "DOE_JOHN.MR.HEAD.2.1.IMA"}},
        // The first image's file carries the name the second one is given:
        // after the run that entry is a renamed image, not a source.
        RemovalCase{"InPlaceEntryNowNamingAnImageStays",
                    {{"DOE_JOHN.MR.HEAD.1.1.IMA", Img("1", "2")}, {"IM1", Img("1", "1")}},
                    true,
                    "DONE!",
                    {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& param) { return param.param.label; });

TEST(Removal, SameFolderWrittenDifferentlyStillProtectsRenamedImages)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"DOE_JOHN.MR.HEAD.1.1.IMA", Img("1", "2")}, {"IM1", Img("1", "1")}});
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "src/", false, true), feedback);
    EXPECT_EQ(feedback.Statuses().back(), "DONE!");
    EXPECT_EQ(ListTree(dir / "src"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA"}));
}

#ifndef _WIN32 // /proc and POSIX folder permissions
// A DICOMDIR that cannot be deleted (a read-only medium) only adds the note;
// the entries are still removed. A /proc/self/fd link reads like the file but
// cannot be unlinked, not even by root.
TEST(Removal, UndeletableDicomDirStillRemovesTheEntries)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", ThreeImages());
    MakeFolder(dir / "out");
    const int fd = ::open((dir / "src/DICOMDIR").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RunSettings settings = Settings(dir / "src", dir / "out", false, true);
    settings.m_dicomDirPath = "/proc/self/fd/" + std::to_string(fd);
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(settings, feedback);
    ::close(fd);
    EXPECT_EQ(feedback.Statuses(), Concat(kThreeProgress, {kDoneWithNote}));
    EXPECT_EQ(ListTree(dir / "src"), std::vector<std::string>{"DICOMDIR"});
    EXPECT_EQ(ListTree(dir / "out"), kThreeNames);
}

// A read-only folder at the top of the source: root moves the files out and
// removes it; anyone else cannot move out of it, so each move falls back to a
// copy and the folder, still full, stays with the note.
TEST(Removal, ReadOnlyTopLevelFolder)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", ThreeImages());
    ASSERT_EQ(::chmod((dir / "src/IMAGES").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((dir / "src/DICOMDIR").c_str(), 0444), 0);
    MakeFolder(dir / "out");
    RecordingFeedback feedback;
    CRenameJob job;
    job.Run(Settings(dir / "src", dir / "out", false, true), feedback);
    EXPECT_TRUE(feedback.Errors().empty());
    EXPECT_EQ(ListTree(dir / "out"), kThreeNames);
    if (::geteuid() == 0) {
        EXPECT_EQ(feedback.Statuses().back(), "DONE!");
        EXPECT_TRUE(ListTree(dir / "src").empty());
    } else {
        EXPECT_EQ(feedback.Statuses().back(), kDoneWithNote);
        EXPECT_EQ(ListTree(dir / "src"),
                  (std::vector<std::string>{"IMAGES/", "IMAGES/IM0", "IMAGES/IM1", "IMAGES/IM2"}));
    }
}
#endif

TEST(Run, SecondRunStartsFromNothing)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "big", {{"IM0", Img("12", "1")}, {"IM1", Img("3", "120")}});
    fixtures::WriteFileSet(dir / "small", {{"IM0", Img("3", "7")}});
    MakeFolder(dir / "out1");
    MakeFolder(dir / "out2");

    CRenameJob job;
    RecordingFeedback first;
    job.Run(Settings(dir / "big", dir / "out1"), first);
    EXPECT_EQ(CollectSeriesMax(job.Images()).maxSeries, 12);
    RecordingFeedback second;
    job.Run(Settings(dir / "small", dir / "out2"), second);
    ASSERT_EQ(job.Images().size(), 1u);
    const SeriesSurvey survey = CollectSeriesMax(job.Images());
    EXPECT_EQ(survey.maxSeries, 3);
    ASSERT_EQ(survey.seriesMax.size(), 1u);
    EXPECT_EQ(survey.seriesMax[0].maxInstance, 7);
    EXPECT_EQ(Entries(job), std::vector<std::string>{"IM0"});
    EXPECT_EQ(ListTree(dir / "out2"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.3.7.IMA"});
    EXPECT_EQ(second.Statuses(), std::vector<std::string>{"Working... (file 0/1)"});

    // The same run again finds its copy made: nothing is left to do.
    RecordingFeedback third;
    const RunOutcome thirdOutcome = job.Run(Settings(dir / "small", dir / "out2"), third);
    EXPECT_TRUE(third.Errors().empty());
    EXPECT_EQ(third.warnings, std::vector<std::string>{"1 of 1 images were transferred by an earlier run that "
                                                       "stopped; they are skipped."});
    EXPECT_EQ(thirdOutcome, RunOutcome::Completed);
    RecordingFeedback fourth;
    const RunOutcome fourthOutcome = job.Run(Settings(dir / "small", dir / "out1"), fourth);
    EXPECT_EQ(fourthOutcome, RunOutcome::Completed);
}
