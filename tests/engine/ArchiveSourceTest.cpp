// SPDX-License-Identifier: BSD-3-Clause
// Whole runs out of disc images and zip files: pydicom's real file set gets
// the names it gets from a folder, and copies with the same bytes; an
// archive that cannot be read, or that leads outside itself, is refused
// before anything is written.
#include "EngineTestSupport.h"
#include "fixtures/PydicomFileSet.h"
#include "source/ArchiveSource.h"

#include "engine/RenameService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace engine;

using namespace enginetest;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

std::string SetArchive(const std::string& name)
{
    return std::string(VANTREL_SET_ARCHIVES) + "/" + name;
}

std::string ReaderFixture(const std::string& name)
{
    return std::string(VANTREL_ARCHIVE_FIXTURES) + "/" + name;
}

// pydicom's set as a folder, as the archives were made from it.
void CopySet(const std::string& to, bool withDicomDir)
{
    fs::create_directories(fs::u8path(to));
    for (const char* entry : {"77654033", "98892001", "98892003", "DICOMDIR"})
        if (withDicomDir || std::string(entry) != "DICOMDIR")
            fs::copy(fs::u8path(std::string(fixtures::kPydicomDicomDirTests) + "/" + entry),
                     fs::u8path(to + "/" + entry), fs::copy_options::recursive);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

// Each image's output name by its path inside the set (upper-cased: a plain
// disc shows its names so; without the folder `wrapping` it), and its
// source path.
std::map<std::string, std::pair<std::string, std::string>> NamesByEntry(const RunPlan& plan, const std::string& root,
                                                                        const std::string& wrapping = std::string())
{
    std::map<std::string, std::pair<std::string, std::string>> names;
    for (const PlannedTransfer& transfer : plan.transfers)
        names[Upper(EntryPathOf(root, transfer.sourcePath).substr(wrapping.size()))] = {BaseName(transfer.destPath),
                                                                                        transfer.sourcePath};
    return names;
}

struct SetCase
{
    const char* label;
    const char* archive;
    SourceMode mode;
    bool withDicomDir;    // the archive holds the DICOMDIR
    const char* wrapping; // the folder the archive holds the set in
};

void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveSet : public ::testing::TestWithParam<SetCase>
{};

TEST_P(ArchiveSet, GivesTheFolderNamesAndBytes)
{
    const SetCase& c = GetParam();
    TempDir dir;
    CopySet(dir / "folder", c.withDicomDir);
    fs::create_directory(fs::u8path(dir / "out"));
    RunSettings folder = Settings(dir / "folder", dir / "out", true);
    folder.m_sourceMode = c.withDicomDir ? SourceMode::DicomDir : SourceMode::Scan;
    RunSettings archive = Settings(SetArchive(c.archive), dir / "out", true);
    archive.m_sourceMode = c.mode;
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(folder, problem)) << problem;
    ASSERT_TRUE(RenameService::MakeSettings(archive, problem)) << problem;

    const RunPlan fromFolder = RenameService::Plan(folder);
    const RunPlan fromArchive = RenameService::Plan(archive);
    ASSERT_FALSE(fromArchive.refused) << *fromArchive.refused;
    ASSERT_EQ(fromFolder.transfers.size(), std::size(fixtures::kPydicomImages));
    const auto folderNames = NamesByEntry(fromFolder, folder.m_sourceFolder);
    const auto archiveNames = NamesByEntry(fromArchive, archive.m_sourceFolder, c.wrapping);
    ASSERT_EQ(archiveNames.size(), folderNames.size());
    for (const auto& [entry, named] : folderNames) {
        const auto found = archiveNames.find(entry);
        ASSERT_NE(found, archiveNames.end()) << entry;
        EXPECT_EQ(found->second.first, named.first) << entry;
    }

    RecordingFeedback feedback;
    ASSERT_EQ(RenameService::Run(archive, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    std::vector<std::string> expected;
    for (const auto& [entry, named] : folderNames) {
        expected.push_back(named.first);
        EXPECT_EQ(ReadBytes(dir / ("out/" + named.first)), ReadBytes(named.second)) << named.first;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListTree(dir / "out"), expected);

    // Run again, the copies are found done, and nothing is written.
    RecordingFeedback again;
    EXPECT_EQ(RenameService::Run(archive, again), RunOutcome::Completed) << ::testing::PrintToString(again.Errors());
    EXPECT_EQ(ListTree(dir / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveSet,
    ::testing::Values(SetCase{"RockRidgeAndJolietDisc", "set-rr.iso", SourceMode::DicomDir, true, ""},
                      SetCase{"PlainIso9660Disc", "set-plain.iso", SourceMode::DicomDir, true, ""},
                      SetCase{"Zip", "set.zip", SourceMode::DicomDir, true, ""},
                      SetCase{"ZipWrappingTheSetInAFolder", "set-in-folder.zip", SourceMode::DicomDir, true,
                              "Export 2026-12/"},
                      SetCase{"ScannedDisc", "set-rr.iso", SourceMode::Scan, true, ""},
                      SetCase{"ZipWithoutDicomDirScannedByAuto", "set-no-dicomdir.zip", SourceMode::Auto, false, ""}),
    [](const ::testing::TestParamInfo<SetCase>& param) { return param.param.label; });

struct RefusalCase
{
    const char* label;
    const char* archive;
    const char* saying; // a part of the reason given
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveRefusal : public ::testing::TestWithParam<RefusalCase>
{};

// What cannot be read, or leads outside the archive, refuses it whole:
// nothing is written, and the reason names what failed.
TEST_P(ArchiveRefusal, WritesNothingAndSaysWhy)
{
    const RefusalCase& c = GetParam();
    TempDir dir;
    fs::create_directory(fs::u8path(dir / "out"));
    RunSettings settings = Settings(ReaderFixture(c.archive), dir / "out");
    settings.m_sourceMode = SourceMode::Scan;
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(settings, problem)) << problem;

    const RunPlan plan = RenameService::Plan(settings);
    ASSERT_TRUE(plan.refused);
    EXPECT_NE(plan.refused->find(c.saying), std::string::npos) << *plan.refused;
    RecordingFeedback feedback;
    EXPECT_EQ(RenameService::Run(settings, feedback), RunOutcome::SourceRefused);
    EXPECT_TRUE(ListTree(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveRefusal,
                         ::testing::Values(RefusalCase{"NameThatClimbsOut", "climb.zip", "leads outside it"},
                                           RefusalCase{"EncryptedEntry", "encrypted.zip", "encrypted"},
                                           RefusalCase{"DiscCutShort", "disc-truncated.iso", "disc-truncated.iso"},
                                           RefusalCase{"UdfOnlyDisc", "disc-udf.img", "disc-udf.img"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.label; });

// Without its DICOMDIR, an archive read by its DICOMDIR is refused as a
// folder without one is.
TEST(ArchiveSource, WithoutDicomDirIsRefusedUnlessScanned)
{
    TempDir dir;
    RunSettings settings = Settings(SetArchive("set-no-dicomdir.zip"), dir / "out");
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(settings, problem)) << problem;
    const RunPlan plan = RenameService::Plan(settings);
    ASSERT_TRUE(plan.refused);
    EXPECT_NE(plan.refused->find("holds no DICOMDIR"), std::string::npos) << *plan.refused;
}

// Several discs with the same images, by digests where one lies in an
// archive: one copy of each.
TEST(ArchiveSource, DuplicatesAcrossADiscAndAFolderAreSkipped)
{
    TempDir dir;
    CopySet(dir / "folder", true);
    fs::create_directory(fs::u8path(dir / "out"));
    RunSettings settings = Settings(SetArchive("set-rr.iso"), dir / "out");
    settings.m_moreSources = {dir / "folder", SetArchive("set.zip")};
    settings.m_skipIdentical = true;
    std::string problem;
    ASSERT_TRUE(RenameService::MakeSettings(settings, problem)) << problem;

    RecordingFeedback feedback;
    ASSERT_EQ(RenameService::Run(settings, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(dir / "out").size(), std::size(fixtures::kPydicomImages));
    const RunPlan again = RenameService::Plan(settings);
    EXPECT_EQ(again.count.transferred, 0u);
    EXPECT_EQ(again.count.alreadyThere + again.count.duplicates, 3 * std::size(fixtures::kPydicomImages));
}

} // namespace
