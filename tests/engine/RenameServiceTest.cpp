// SPDX-License-Identifier: BSD-3-Clause
// The engine's door as the front ends use it: the settings of a run, the
// dry-run plan and the outcome of a run, on real file sets in temporary
// folders.
#include "engine/Messages.h"
#include "engine/RenameService.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/RecordingFeedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

using fixtures::FileSetImage;
using fixtures::ListTree;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace {

// Sets the series and instance number only, as text, and leaves the other fields at the fixture's
// defaults. Those defaults supply the DOE_JOHN, MR and HEAD parts of the names expected below, so
// Img("2", "1") ends up as DOE_JOHN.MR.HEAD.2.1.IMA.
fixtures::ImageHeader Img(const char* series, const char* instance)
{
    fixtures::ImageHeader header;
    header.seriesNumber = std::string(series);
    header.instanceNumber = std::string(instance);
    return header;
}

// The folder must not exist yet: create_directories returns false when it has nothing to create,
// which would fail the assertion. A failed ASSERT leaves only this helper, and the calling test
// runs on.
void MakeFolder(const std::string& path)
{
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(path))) << path;
}

// Both conversions go through UTF-8, so the result compares directly with the narrow strings in
// the tests on Windows too.
std::string BaseName(const std::string& path)
{
    return std::filesystem::u8path(path).filename().u8string();
}

// Settings as a front end makes them: folders and options, then the DICOMDIR.
RunSettings Settings(const std::string& source, const std::string& dest, bool deleteSource = false)
{
    RunSettings settings;
    settings.m_sourceFolder = source;
    settings.m_destFolder = dest;
    settings.m_deleteSource = deleteSource;
    std::string problem;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. After a failure the settings are still returned and the test continues with
    // them.
    EXPECT_TRUE(RenameService::MakeSettings(settings, problem)) << problem;
    return settings;
}

// The series and instance pairs differ, so the three images get three distinct names, ending in
// 1.1, 1.2 and 2.1. File IDs are written with backslashes, and all the images lie directly in one
// top-level folder.
const std::vector<FileSetImage> kThreeImages = {
    {"IMAGES\\IM0", Img("1", "1")}, {"IMAGES\\IM1", Img("1", "2")}, {"IMAGES\\IM2", Img("2", "1")}};

} // namespace

// Only the DICOMDIR path is left for MakeSettings to fill in; every value set beforehand must come
// back unchanged. The destination is never created here, so its absence must not make the call
// fail.
TEST(RenameServiceSettings, FindsTheSourceFoldersDicomDirAndKeepsTheRest)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", kThreeImages);

    RunSettings settings;
    settings.m_sourceFolder = dir / "src";
    settings.m_destFolder = dir / "out";
    settings.m_useDate = true;
    settings.m_deleteSource = true;
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(settings, problem));
    EXPECT_EQ(settings.m_sourceFolder, dir / "src");
    EXPECT_EQ(settings.m_destFolder, dir / "out");
    // Checked before the comparison with FindDicomDir, which two empty paths would also satisfy.
    EXPECT_EQ(BaseName(settings.m_dicomDirPath), "DICOMDIR");
    EXPECT_EQ(settings.m_dicomDirPath, RenameService::FindDicomDir(dir / "src"));
    EXPECT_TRUE(settings.m_useDate);
    EXPECT_TRUE(settings.m_deleteSource);
    EXPECT_TRUE(problem.empty());
}

TEST(RenameServiceSettings, RefusesAFolderWithoutDicomDir)
{
    TempDir dir;
    // An image written without a DICOMDIR, so the first source is a folder that exists and has
    // content but still has to be refused.
    fixtures::WriteImage(dir / "src/IM0", Img("1", "1"));
    // An empty folder text names no folder, not the root's DICOMDIR.
    for (const std::string& source : {dir / "src", dir / "nowhere", std::string()}) {
        // Settings and problem text are made anew for each source, so a message or path left by
        // one round cannot satisfy the checks of the next.
        RunSettings settings;
        settings.m_sourceFolder = source;
        settings.m_destFolder = dir / "out";
        std::string problem;
        EXPECT_FALSE(RenameService::MakeSettings(settings, problem)) << source;
        EXPECT_EQ(problem, messages::kNoDicomDir);
        EXPECT_TRUE(settings.m_dicomDirPath.empty());
    }
}

// Each image's destination as the run would name it, and what would stop
// the run there: a name given twice, a file already there, a name the
// destination's file system cannot take. Nothing on disk changes.
TEST(RenameServicePlan, MarksTakenAndTooLongNames)
{
    TempDir dir;
    fixtures::ImageHeader hostile = Img("1", "3");
    // The modality goes into the name uncut: 9 characters before it, 300 of its own and 13 after
    // it make 322, more than the 255 that common file systems allow for one name.
    hostile.modality = std::string(300, 'M');
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")},
                                         {"IM1", Img("1", "1")}, // the same name as IM0
                                         {"IM2", Img("1", "2")}, // its name is taken in the destination
                                         {"IM3", hostile}});
    MakeFolder(dir / "out");
    fixtures::WriteBytes(dir / "out/DOE_JOHN.MR.HEAD.1.2.IMA", "keep me");
    const std::vector<std::string> sourceBefore = ListTree(dir / "src");

    const RunPlan plan = RenameService::Plan(Settings(dir / "src", dir / "out"));

    struct Expected
    {
        const char* source;
        std::string name;
        bool collides;
        bool nameTooLong;
    };
    // Rows follow the order of the images in the set. The first image to claim a name keeps it, so
    // IM0 does not collide and IM1 does. A name that is too long is reported in its own flag and
    // does not count as a collision.
    const std::vector<Expected> expected = {
        {"IM0", "DOE_JOHN.MR.HEAD.1.1.IMA", false, false},
        {"IM1", "DOE_JOHN.MR.HEAD.1.1.IMA", true, false},
        {"IM2", "DOE_JOHN.MR.HEAD.1.2.IMA", true, false},
        {"IM3", "DOE_JOHN." + std::string(300, 'M') + ".HEAD.1.3.IMA", false, true},
    };
    // Fatal, because the loop indexes the transfers by the length of the expected table and would
    // read past the end of a shorter plan.
    ASSERT_EQ(plan.transfers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PlannedTransfer& transfer = plan.transfers[i];
        EXPECT_EQ(BaseName(transfer.sourcePath), expected[i].source) << i;
        EXPECT_EQ(BaseName(transfer.destPath), expected[i].name) << i;
        EXPECT_EQ(transfer.collides, expected[i].collides) << i;
        EXPECT_EQ(transfer.nameTooLong, expected[i].nameTooLong) << i;
        EXPECT_TRUE(transfer.headerProblem.empty()) << i;
    }
    EXPECT_TRUE(plan.warnings.empty());
    EXPECT_EQ(ListTree(dir / "src"), sourceBefore);
    EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.2.IMA"});
}

// A DICOMDIR without records is still found, so the settings are valid and the plan is merely
// empty. The destination folder is not made beforehand, which lets the last check show that
// planning does not create it.
TEST(RenameServicePlan, SetWithoutImagesPlansNothing)
{
    TempDir dir;
    fixtures::WriteDicomDir(dir / "src/DICOMDIR", {});
    const RunPlan plan = RenameService::Plan(Settings(dir / "src", dir / "out"));
    EXPECT_TRUE(plan.transfers.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir / "out")));
}

namespace {

#ifdef _WIN32
// Stands between the destination folder and the file name in the expected error text, which has to
// match the platform's own form exactly.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

struct OutcomeCase
{
    const char* label;
    std::vector<FileSetImage> images; // empty: a DICOMDIR without records
    bool deleteSource;
    bool firstNameTaken; // the destination holds the first image's name already
    RunOutcome expected;
    // May contain {out} for the destination folder, as the temporary path is not known until the
    // test body runs.
    std::vector<std::string> errors;
    std::string lastStatus; // empty: none
    std::vector<std::string> destAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutcomeCase. A failure then shows the label instead of a dump of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.label;
}

class RenameServiceRun : public ::testing::TestWithParam<OutcomeCase>
{};

} // namespace

// Builds the source and destination a row describes, runs the service once, then compares four
// things: the outcome, the errors, the last status and the destination's listing.
TEST_P(RenameServiceRun, ReturnsHowTheRunEnded)
{
    const OutcomeCase& c = GetParam();
    TempDir dir;
    if (c.images.empty())
        fixtures::WriteDicomDir(dir / "src/DICOMDIR", {});
    else
        fixtures::WriteFileSet(dir / "src", c.images);
    MakeFolder(dir / "out");
    if (c.firstNameTaken)
        fixtures::WriteBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA", "keep me");

    RecordingFeedback feedback;
    EXPECT_EQ(RenameService::Run(Settings(dir / "src", dir / "out", c.deleteSource), feedback), c.expected);
    // The parameter is const and shared, so the placeholder is replaced in a copy. The 5 is the
    // length of {out}, and only its first occurrence in each message is replaced.
    std::vector<std::string> errors = c.errors;
    for (std::string& error : errors)
        if (const std::size_t at = error.find("{out}"); at != std::string::npos)
            error.replace(at, 5, dir / "out");
    EXPECT_EQ(feedback.Errors(), errors);
    const std::vector<std::string> statuses = feedback.Statuses();
    // Calling back() on an empty vector is undefined, so a run that reported no status is compared
    // as an empty string.
    EXPECT_EQ(statuses.empty() ? std::string() : statuses.back(), c.lastStatus);
    EXPECT_EQ(ListTree(dir / "out"), c.destAfter);
}

// Every row asks for the sources to be deleted, so the outcomes differ only through the file set
// and the occupied name. The lambda turns each label into the end of the test's name, as in
// ReturnsHowTheRunEnded/Completed; labels must therefore be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RenameServiceRun,
    ::testing::Values(OutcomeCase{"Completed",
                                  kThreeImages,
                                  true,
                                  false,
                                  RunOutcome::Completed,
                                  {},
                                  "DONE!",
                                  {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.2.IMA", "DOE_JOHN.MR.HEAD.2.1.IMA"}},
                      OutcomeCase{"NothingToTransfer",
                                  {},
                                  true,
                                  false,
                                  RunOutcome::NothingToTransfer,
                                  {messages::kNothingToTransfer},
                                  "",
                                  {}},
                      // The first image's name is taken by another file: the run does
                      // not start, and moves and removes nothing.
                      OutcomeCase{"NotStarted",
                                  kThreeImages,
                                  true,
                                  true,
                                  RunOutcome::NotStarted,
                                  {"1 of 3 destination names are taken.\nThe first is {out}" +
                                   std::string(1, kSeparator) +
                                   "DOE_JOHN.MR.HEAD.1.1.IMA.\nNothing was copied or moved."},
                                  "",
                                  {"DOE_JOHN.MR.HEAD.1.1.IMA"}},
                      // The moved images leave their emptied folders in the top-level
                      // folder, which therefore cannot be removed.
                      OutcomeCase{"SourcesNotRemoved",
                                  {{"DICOM\\ST0\\SE0\\IM0", Img("1", "1")}, {"DICOM\\ST0\\SE1\\IM0", Img("2", "1")}},
                                  true,
                                  false,
                                  RunOutcome::SourcesNotRemoved,
                                  {},
                                  "DONE!  Could not remove source files/folders.",
                                  {"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.2.1.IMA"}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return param.param.label; });
