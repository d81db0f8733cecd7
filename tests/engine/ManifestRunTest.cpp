// SPDX-License-Identifier: BSD-3-Clause
// Whole runs that keep a manifest: every image listed with the digest of
// what lies at its destination, the folders made and removed, the DICOMDIR
// kept before it goes, and a run that stopped listing what it had done.
#include "EngineTestSupport.h"

#include "engine/RenameService.h"
#include "engine/record/Manifest.h"
#include "engine/transfer/ImageContents.h"
#include "platform/PathJoin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace engine;

using namespace enginetest;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

// Runs CRenameJob end to end on small file sets in a temporary folder, then parses the manifest
// back and compares it with what is on disk. The parameterized test combines copying or renaming
// in place with keeping or deleting the sources; each case carries both the settings and the
// action and done values they must lead to. Two plain tests cover a run stopped halfway and
// manifest locations that CheckManifest must turn down. ExpectListedFilesMatch ties list to disk
// by hashing each destination afresh.
struct ManifestRunCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    const char* label;
    bool inPlace;
    bool deleteSource;
    // Expected for each image, while action is expected once in the header: an in-place rename has
    // images marked Renamed under the action "move".
    ManifestDone done;
    const char* action;
};

class ManifestRun : public ::testing::TestWithParam<ManifestRunCase>
{};

// Each listed image's destination holds the listed bytes.
void ExpectListedFilesMatch(const Manifest& manifest)
{
    // An empty list passes without checking anything, so callers assert the number of images
    // first.
    for (const ManifestImage& image : manifest.images) {
        const std::optional<std::string> path = ResolveManifestPath(manifest.header.destination, image.to);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(path) << image.to;
        const std::optional<FileDigest> digest = DigestWholeFile(*path);
        ASSERT_TRUE(digest) << *path;
        EXPECT_EQ(digest->sha256, image.sha256) << image.to;
        EXPECT_EQ(digest->size, image.size) << image.to;
        EXPECT_FALSE(image.uid.empty());
    }
}

} // namespace

TEST_P(ManifestRun, ListsEveryImageWithWhatLiesAtItsDestination)
{
    const ManifestRunCase& run = GetParam();
    TempDir dir;
    fixtures::WriteFileSet(
        dir / "src",
        {{"DICOM\\ST0\\IM0", Img("1", "1")}, {"DICOM\\ST0\\IM1", Img("1", "2")}, {"DICOM\\ST1\\IM0", Img("2", "1")}});
    fs::create_directories(fs::u8path(dir / "dest"));
    // Read before the run, because a run that deletes its sources removes this file and the kept
    // copy is compared with these bytes later.
    const std::string dicomDir = ReadBytes(dir / "src/DICOMDIR");
    RunSettings settings = Settings(dir / "src", run.inPlace ? dir / "src" : dir / "dest", false, run.deleteSource);
    // The three images get distinct names, 1/1.dcm, 1/2.dcm and 2/1.dcm, in two new folders, 1 and
    // 2.
    settings.m_namePattern = "{SeriesNumber}/{InstanceNumber}.dcm";
    settings.m_manifestFile = dir / "run.jsonl";
    settings.m_manifestOptions = {"--name-pattern=" + settings.m_namePattern};
    settings.m_programVersion = "9.9";
    std::string problem;
    // Must come before the run: the same call with the same settings is expected to fail once
    // run.jsonl exists.
    ASSERT_TRUE(RenameService::CheckManifest(settings, problem)) << problem;

    RecordingFeedback feedback;
    const RunOutcome outcome = CRenameJob().Run(settings, feedback);
    EXPECT_TRUE(outcome == RunOutcome::Completed || outcome == RunOutcome::SourcesNotRemoved);

    std::string error;
    const std::optional<Manifest> manifest = ReadManifest(dir / "run.jsonl", error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->header.action, run.action);
    EXPECT_EQ(manifest->header.version, "9.9");
    EXPECT_EQ(manifest->header.naming, settings.m_namePattern);
    EXPECT_TRUE(manifest->ended);
    ASSERT_EQ(manifest->images.size(), 3u);
    // The DICOMDIR names its files with backslashes; the manifest lists them with forward slashes.
    EXPECT_EQ(manifest->images[0].from, "DICOM/ST0/IM0");
    EXPECT_EQ(manifest->images[0].to, "1/1.dcm");
    for (const ManifestImage& image : manifest->images)
        EXPECT_EQ(image.done, run.done);
    ExpectListedFilesMatch(*manifest);
    // The folders the names lie in were made by the run.
    std::vector<std::string> made;
    // A folder entry without a source is one made at the destination; entries with a source are
    // left out here.
    for (const ManifestFolder& folder : manifest->folders)
        if (!folder.source)
            made.push_back(folder.path);
    EXPECT_EQ(made, (std::vector<std::string>{"1", "2"}));

    if (run.deleteSource) {
        ASSERT_EQ(manifest->dicomDirs.size(), 1u);
        EXPECT_EQ(manifest->dicomDirs[0].removed, "DICOMDIR");
        // The kept path is relative to the folder that holds the manifest, here the temporary
        // folder itself.
        EXPECT_EQ(ReadBytes(dir / manifest->dicomDirs[0].kept), dicomDir);
        EXPECT_EQ(fs::exists(fs::u8path(dir / "src/DICOMDIR")), false);
    }
    // A manifest is never written over.
    EXPECT_FALSE(RenameService::CheckManifest(settings, problem));
    EXPECT_NE(problem.find("never overwritten"), std::string::npos) << problem;
#ifndef _WIN32
    // The listed names are relative to the destination, hence the cd. With --quiet, matching files
    // print nothing, and the exit status is zero when every digest matches.
    const std::string check =
        "cd '" + settings.m_destFolder + "' && sha256sum --quiet -c '" + dir.Path() + "/run.jsonl.sha256' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ManifestRun,
    ::testing::Values(ManifestRunCase{"Copy", false, false, ManifestDone::Copied, "copy"},
                      ManifestRunCase{"MoveAndDeleteSources", false, true, ManifestDone::Moved, "move"},
                      ManifestRunCase{"RenameInPlace", true, false, ManifestDone::Renamed, "move"},
                      ManifestRunCase{"RenameInPlaceAndDeleteSources", true, true, ManifestDone::Renamed, "move"}),
    [](const ::testing::TestParamInfo<ManifestRunCase>& param) { return param.param.label; });

// A run that stops lists what it did before it stopped, and says so.
TEST(ManifestRun, StoppedRunListsWhatItDid)
{
    // Three images are planned and the third destination gets taken, so two transfers are done
    // when the run stops.
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}, {"IM1", Img("1", "2")}, {"IM2", Img("1", "3")}});
    fs::create_directories(fs::u8path(dir / "dest"));
    RunSettings settings = Settings(dir / "src", dir / "dest");
    settings.m_manifestFile = dir / "run.jsonl";
    // Another program takes the third name while the run works.
    const std::string third = CRenameJob().Plan(settings).transfers[2].destPath;
    fixtures::NameTakingFeedback feedback("Working... (file 2/3)", third);
    EXPECT_EQ(CRenameJob().Run(settings, feedback), RunOutcome::TransferStopped);

    std::string error;
    const std::optional<Manifest> manifest = ReadManifest(dir / "run.jsonl", error);
    ASSERT_TRUE(manifest) << error;
    ASSERT_EQ(manifest->images.size(), 2u);
    EXPECT_EQ(manifest->images[1].from, "IM1");
    // Set for a stopped run as well: it tells that an end line was read, not that the run
    // succeeded. The reason is looked up in the raw text below.
    EXPECT_TRUE(manifest->ended);
    EXPECT_NE(ReadBytes(dir / "run.jsonl").find("{\"end\":\"stopped\"}"), std::string::npos);
    ExpectListedFilesMatch(*manifest);
}

TEST(ManifestRun, ManifestInsideTheDestinationOrASourceIsRefused)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Img("1", "1")}});
    // Creates dest/sub but not dest/sub/new, so one refused path below lies in a folder that does
    // not exist yet.
    fs::create_directories(fs::u8path(dir / "dest/sub"));
    RunSettings settings = Settings(dir / "src", dir / "dest");
    std::string problem;
    for (const std::string& inside : {dir / "dest/run.jsonl", dir / "dest/sub/new/run.jsonl", dir / "src/run.jsonl"}) {
        settings.m_manifestFile = inside;
        EXPECT_FALSE(RenameService::CheckManifest(settings, problem)) << inside;
    }
    // Beside both folders rather than inside either, the same settings pass, which shows that the
    // location alone caused the refusals.
    settings.m_manifestFile = dir / "run.jsonl";
    EXPECT_TRUE(RenameService::CheckManifest(settings, problem)) << problem;
}
