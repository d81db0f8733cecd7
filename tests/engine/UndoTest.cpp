// SPDX-License-Identifier: BSD-3-Clause
// Undoing a run through the door, on real DICOM files in temporary folders:
// each test does by hand what a run does (copies, moves, folders made and
// removed, a DICOMDIR kept), writes the manifest that run would write, and
// undoes it.
#include "EngineTestSupport.h"

#include "engine/RenameService.h"
#include "engine/record/Manifest.h"
#include "engine/source/ArchiveSource.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

namespace fs = std::filesystem;

using engine::ManifestDone;
using engine::UndoOutcome;
using engine::UndoStepKind;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

namespace {

std::string Sha256Of(const std::string& bytes)
{
    platform::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return platform::Sha256::Hex(hash.Finish());
}

// Every entry below `folder` (folders end in "/") and every file's bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const std::string& entry : fixtures::ListTree(folder))
        tree[entry] = entry.back() == '/' ? std::string() : ReadBytes(folder + "/" + entry);
    return tree;
}

fs::path Native(const std::string& path)
{
    return fs::u8path(path);
}

fixtures::ImageHeader Instance(int number)
{
    fixtures::ImageHeader header;
    header.instanceNumber = std::to_string(number);
    header.pixelBytes = 64 + static_cast<std::size_t>(number);
    return header;
}

// A source folder, a destination and the folder the manifest lies in, and
// what a run did between them, recorded as its manifest records it.
class Undo : public ::testing::Test
{
protected:
    Undo()
    {
        for (const std::string& folder : {m_src, m_dest, m_record})
            fs::create_directories(Native(folder));
        m_manifest.header.version = "1.0.0.1";
        m_manifest.header.time = "2026-12-18T10:30:00Z";
        m_manifest.header.sources = {m_src};
        m_manifest.header.destination = m_dest;
        m_manifest.header.action = "copy";
    }

    // A real image at `from` in source `source`.
    void Image(const std::string& from, int number, std::uint32_t source = 0)
    {
        fixtures::WriteImage(m_manifest.header.sources[source] + "/" + from, Instance(number));
    }

    // Does and records what a run does with the file `from` of source
    // `source`: copied, or moved (renamed), to `to` in the destination.
    void Transfer(const std::string& from, const std::string& to, ManifestDone done, std::uint32_t source = 0)
    {
        const std::string path = m_manifest.header.sources[source] + "/" + from;
        const std::string bytes = ReadBytes(path);
        if (done == ManifestDone::Copied) {
            WriteBytes(m_dest + "/" + to, bytes);
        } else {
            fs::create_directories(Native(m_dest + "/" + to).parent_path());
            fs::rename(Native(path), Native(m_dest + "/" + to));
        }
        Record(from, to, done, bytes, source);
    }

    void Record(const std::string& from, const std::string& to, ManifestDone done, const std::string& bytes,
                std::uint32_t source = 0)
    {
        engine::ManifestImage image;
        image.source = source;
        image.from = from;
        image.to = to;
        image.size = bytes.size();
        image.sha256 = Sha256Of(bytes);
        image.uid = fixtures::NewUid();
        image.done = done;
        m_manifest.images.push_back(image);
    }

    void MadeFolder(const std::string& path)
    {
        fs::create_directories(Native(m_dest + "/" + path));
        m_manifest.folders.push_back(engine::ManifestFolder{path, std::nullopt});
    }

    // The run removed the emptied folder `path` of the source.
    void RemovedFolder(const std::string& path)
    {
        fs::remove(Native(m_src + "/" + path));
        m_manifest.folders.push_back(engine::ManifestFolder{path, 0u});
    }

    // The run deleted the source's DICOMDIR and kept a copy beside the manifest.
    void KeepDicomDir()
    {
        fs::rename(Native(m_src + "/DICOMDIR"), Native(m_record + "/run.jsonl.dicomdir-0"));
        m_manifest.dicomDirs.push_back(engine::ManifestDicomDir{0, "DICOMDIR", "run.jsonl.dicomdir-0"});
    }

    // The manifest, written as the run writes it.
    std::string ManifestText() const
    {
        std::string text = engine::ManifestHeaderLine(m_manifest.header) + '\n';
        for (const engine::ManifestFolder& folder : m_manifest.folders)
            if (!folder.source)
                text += engine::ManifestFolderLine(folder) + '\n';
        for (const engine::ManifestImage& image : m_manifest.images)
            text += engine::ManifestImageLine(image) + '\n';
        for (const engine::ManifestFolder& folder : m_manifest.folders)
            if (folder.source)
                text += engine::ManifestFolderLine(folder) + '\n';
        for (const engine::ManifestDicomDir& dicomDir : m_manifest.dicomDirs)
            text += engine::ManifestDicomDirLine(dicomDir) + '\n';
        return text + engine::ManifestEndLine("completed") + '\n';
    }

    // The manifest, written where the run writes it.
    void WriteManifest() const { WriteBytes(m_manifestPath, ManifestText()); }

    UndoOutcome RunUndo(bool force = false, bool dryRun = false)
    {
        WriteManifest();
        return engine::RenameService::Undo(m_manifestPath, force, dryRun, m_report);
    }

    std::size_t Steps(UndoStepKind kind) const
    {
        return static_cast<std::size_t>(std::count_if(m_report.steps.begin(), m_report.steps.end(),
                                                      [&](const engine::UndoStep& step) { return step.kind == kind; }));
    }

    std::string Problems() const
    {
        std::string text;
        for (const std::string& problem : m_report.problems)
            text += problem + '\n';
        return text;
    }

    TempDir m_dir;
    std::string m_src = m_dir / "src";
    std::string m_dest = m_dir / "out";
    std::string m_record = m_dir / "record";
    std::string m_manifestPath = m_record + "/run.jsonl";
    engine::Manifest m_manifest;
    engine::UndoReport m_report;
};

} // namespace

// Copies go, their sources stay as they were, and so do duplicates and
// images an earlier run transferred.
TEST_F(Undo, DeletesCopiesAndLeavesTheirSources)
{
    m_manifest.header.sources.push_back(m_dir / "disc2");
    Image("DICOM/IM0", 1);
    Image("DICOM/IM1", 2);
    Image("IM0", 3, 1);
    MadeFolder("P1");
    MadeFolder("P1/S");
    Transfer("DICOM/IM0", "A.IMA", ManifestDone::Copied);
    Transfer("DICOM/IM1", "P1/S/B.IMA", ManifestDone::Copied);
    Transfer("IM0", "P1/C.IMA", ManifestDone::Copied, 1);
    Image("DICOM/IM2", 4);
    WriteBytes(m_dest + "/D.IMA", ReadBytes(m_src + "/DICOM/IM2"));
    Record("DICOM/IM2", "D.IMA", ManifestDone::Duplicate, ReadBytes(m_src + "/DICOM/IM2"));
    Record("DICOM/IM2", "E.IMA", ManifestDone::Earlier, ReadBytes(m_src + "/DICOM/IM2"));
    const auto sources = Snapshot(m_src);
    const auto disc2 = Snapshot(m_dir / "disc2");

    EXPECT_EQ(RunUndo(), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(fixtures::ListTree(m_dest), std::vector<std::string>{"D.IMA"});
    EXPECT_EQ(Snapshot(m_src), sources);
    EXPECT_EQ(Snapshot(m_dir / "disc2"), disc2);
    EXPECT_EQ(m_report.count.undone, 3u);
    EXPECT_EQ(m_report.count.leftAlone, 2u);
    EXPECT_EQ(Steps(UndoStepKind::DeleteCopy), 3u);
    EXPECT_EQ(Steps(UndoStepKind::RemoveFolder), 2u); // P1/S, then P1
}

// A copy is never deleted while it may be the only one: its source changed
// or gone keeps the undo from starting, and with force keeps the copy.
struct SourceFault
{
    const char* label;
    void (*fault)(const std::string& source);
};

class UndoCopyOfLostSource : public Undo, public ::testing::WithParamInterface<SourceFault>
{};

TEST_P(UndoCopyOfLostSource, KeepsTheCopyEvenWithForce)
{
    Image("IM0", 1);
    Image("IM1", 2);
    Transfer("IM0", "A.IMA", ManifestDone::Copied);
    Transfer("IM1", "B.IMA", ManifestDone::Copied);
    GetParam().fault(m_src + "/IM1");
    WriteManifest();
    const auto before = Snapshot(m_dir.Path());

    EXPECT_EQ(RunUndo(), UndoOutcome::NotStarted);
    EXPECT_EQ(Snapshot(m_dir.Path()), before);
    ASSERT_EQ(m_report.problems.size(), 1u);
    EXPECT_NE(m_report.problems[0].find("B.IMA"), std::string::npos) << m_report.problems[0];
    EXPECT_TRUE(m_report.steps.empty());

    EXPECT_EQ(RunUndo(true), UndoOutcome::Incomplete);
    EXPECT_EQ(fixtures::ListTree(m_dest), std::vector<std::string>{"B.IMA"});
    EXPECT_EQ(m_report.count.undone, 1u);
    EXPECT_EQ(m_report.count.blocked, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Undo, UndoCopyOfLostSource,
    ::testing::Values(SourceFault{"SourceChanged", [](const std::string& source) { WriteBytes(source, "edited"); }},
                      SourceFault{"SourceGone", [](const std::string& source) { fs::remove(Native(source)); }},
                      // The same size, other bytes: only the digest tells.
                      SourceFault{"SourceBytesFlipped",
                                  [](const std::string& source) {
                                      std::string bytes = ReadBytes(source);
                                      bytes.back() = static_cast<char>(bytes.back() ^ 1);
                                      WriteBytes(source, bytes);
                                  }}),
    [](const ::testing::TestParamInfo<SourceFault>& param) { return param.param.label; });

// A run with --delete-source into folders of a pattern, undone: the set is
// back byte for byte with its DICOMDIR, the folders the run made are gone,
// and one that holds a file of the user's stays with that file.
TEST_F(Undo, PutsAMovedSetBackWhole)
{
    fixtures::WriteFileSet(
        m_src, {{"DICOM\\ST0\\IM0", Instance(1)}, {"DICOM\\ST0\\IM1", Instance(2)}, {"DICOM\\ST1\\IM0", Instance(3)}});
    fixtures::WriteBytes(m_src + "/README.TXT", "stays where it is");
    const auto original = Snapshot(m_src);
    m_manifest.header.action = "move";
    MadeFolder("P");
    MadeFolder("P/1");
    Transfer("DICOM/ST0/IM0", "P/1/A.IMA", ManifestDone::Moved);
    Transfer("DICOM/ST0/IM1", "P/1/B.IMA", ManifestDone::Moved);
    MadeFolder("P/2");
    Transfer("DICOM/ST1/IM0", "P/2/C.IMA", ManifestDone::Moved);
    RemovedFolder("DICOM/ST0");
    RemovedFolder("DICOM/ST1");
    RemovedFolder("DICOM");
    KeepDicomDir();
    WriteBytes(m_dest + "/P/2/notes.txt", "the user's");

    EXPECT_EQ(RunUndo(), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(Snapshot(m_src), original);
    EXPECT_EQ(fixtures::ListTree(m_dest), (std::vector<std::string>{"P/", "P/2/", "P/2/notes.txt"}));
    EXPECT_EQ(ReadBytes(m_dest + "/P/2/notes.txt"), "the user's");
    EXPECT_EQ(m_report.count.undone, 3u);
    EXPECT_EQ(Steps(UndoStepKind::MoveBack), 3u);
    EXPECT_EQ(Steps(UndoStepKind::RestoreDicomDir), 1u);
    EXPECT_EQ(Steps(UndoStepKind::MakeFolder), 3u);
    EXPECT_EQ(Steps(UndoStepKind::RemoveFolder), 1u); // P/1; P/2 and P hold the user's file
    EXPECT_EQ(m_report.notes.size(), 2u);
    // The kept copy stays with the manifest, which still describes the run.
    EXPECT_TRUE(enginetest::Exists(m_record + "/run.jsonl.dicomdir-0"));
}

// Renamed in place (the destination is the source folder): the old names
// come back.
TEST_F(Undo, GivesRenamedImagesTheirNamesBack)
{
    Image("IM0", 1);
    Image("IM1", 2);
    m_manifest.header.destination = m_src;
    const auto original = Snapshot(m_src);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"IM0", "A.IMA"}, {"IM1", "B.IMA"}}) {
        const std::string bytes = ReadBytes(m_src + "/" + from);
        fs::rename(Native(m_src + "/" + from), Native(m_src + "/" + to));
        Record(from, to, ManifestDone::Renamed, bytes);
    }

    EXPECT_EQ(RunUndo(), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(Snapshot(m_src), original);
}

// A file in the destination that is missing or changed keeps the undo from
// starting; with force the others are undone, and it is left.
struct DestinationFault
{
    const char* label;
    bool force;
    bool removed; // else changed
};

class UndoDamagedDestination : public Undo, public ::testing::WithParamInterface<DestinationFault>
{};

TEST_P(UndoDamagedDestination, UndoesNothingOrWithForceTheRest)
{
    const DestinationFault& c = GetParam();
    Image("IM0", 1);
    Image("IM1", 2);
    Image("IM2", 3);
    Image("IM3", 4);
    Transfer("IM0", "A.IMA", ManifestDone::Moved);
    Transfer("IM1", "B.IMA", ManifestDone::Moved);
    Transfer("IM2", "C.IMA", ManifestDone::Moved);
    Transfer("IM3", "D.IMA", ManifestDone::Copied);
    if (c.removed)
        fs::remove(Native(m_dest + "/B.IMA"));
    else
        WriteBytes(m_dest + "/B.IMA", ReadBytes(m_dest + "/B.IMA") + "x");
    WriteManifest();
    const auto before = Snapshot(m_dir.Path());

    const UndoOutcome outcome = RunUndo(c.force);
    EXPECT_EQ(m_report.count.missing, c.removed ? 1u : 0u);
    EXPECT_EQ(m_report.count.changed, c.removed ? 0u : 1u);
    ASSERT_EQ(m_report.problems.size(), 1u);
    EXPECT_EQ(m_report.problems[0].rfind(c.removed ? "missing: " : "changed: ", 0), 0u) << m_report.problems[0];
    EXPECT_NE(m_report.problems[0].find("B.IMA"), std::string::npos) << m_report.problems[0];
    if (!c.force) {
        EXPECT_EQ(outcome, UndoOutcome::NotStarted);
        EXPECT_EQ(Snapshot(m_dir.Path()), before);
        EXPECT_EQ(m_report.count.undone, 0u);
        EXPECT_EQ(m_report.count.notReached, 3u);
        return;
    }
    EXPECT_EQ(outcome, UndoOutcome::Incomplete);
    EXPECT_EQ(m_report.count.undone, 3u);
    EXPECT_EQ(fixtures::ListTree(m_dest), c.removed ? std::vector<std::string>{} : std::vector<std::string>{"B.IMA"});
    EXPECT_EQ(fixtures::ListTree(m_src), (std::vector<std::string>{"IM0", "IM2", "IM3"}));
    EXPECT_EQ(ReadBytes(m_src + "/IM0"), before.at("out/A.IMA"));
    EXPECT_EQ(ReadBytes(m_src + "/IM2"), before.at("out/C.IMA"));
}

INSTANTIATE_TEST_SUITE_P(Undo, UndoDamagedDestination,
                         ::testing::Values(DestinationFault{"Changed", false, false},
                                           DestinationFault{"ChangedWithForce", true, false},
                                           DestinationFault{"Missing", false, true},
                                           DestinationFault{"MissingWithForce", true, true}),
                         [](const ::testing::TestParamInfo<DestinationFault>& param) { return param.param.label; });

// An undo that stopped halfway is finished by the same undo: what is back
// counts as undone already, and a move back that copied across file
// systems and stopped before removing the destination's file (both there,
// alike) loses that file now.
TEST_F(Undo, UndoThatStoppedFinishesWhenRunAgain)
{
    fixtures::WriteFileSet(m_src,
                           {{"DICOM\\IM0", Instance(1)}, {"DICOM\\IM1", Instance(2)}, {"DICOM\\IM2", Instance(3)}});
    Image("COPY0", 4);
    Image("COPY1", 5);
    const auto original = Snapshot(m_src);
    MadeFolder("P");
    Transfer("DICOM/IM0", "P/A.IMA", ManifestDone::Moved);
    Transfer("DICOM/IM1", "P/B.IMA", ManifestDone::Moved);
    Transfer("DICOM/IM2", "P/C.IMA", ManifestDone::Moved);
    Transfer("COPY0", "P/D.IMA", ManifestDone::Copied);
    Transfer("COPY1", "P/E.IMA", ManifestDone::Copied);
    RemovedFolder("DICOM");
    KeepDicomDir();
    // What the first undo did before it stopped: the folder made again, one
    // image moved back, one copied back but not yet removed, one copy
    // deleted, and the DICOMDIR restored.
    fs::create_directory(Native(m_src + "/DICOM"));
    fs::rename(Native(m_dest + "/P/A.IMA"), Native(m_src + "/DICOM/IM0"));
    fs::copy_file(Native(m_dest + "/P/B.IMA"), Native(m_src + "/DICOM/IM1"));
    fs::remove(Native(m_dest + "/P/D.IMA"));
    fs::copy_file(Native(m_record + "/run.jsonl.dicomdir-0"), Native(m_src + "/DICOMDIR"));

    EXPECT_EQ(RunUndo(), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(Snapshot(m_src), original);
    EXPECT_TRUE(fixtures::ListTree(m_dest).empty());
    EXPECT_EQ(m_report.count.alreadyUndone, 2u); // A and D
    EXPECT_EQ(m_report.count.undone, 3u);        // B's leftover, C, E

    // And once more: everything is undone already, and nothing changes.
    EXPECT_EQ(RunUndo(), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(m_report.count.alreadyUndone, 5u);
    EXPECT_TRUE(m_report.steps.empty());
    EXPECT_EQ(Snapshot(m_src), original);
}

// A source path that another file took since is not overwritten: that image
// stays, and says why; nothing is done without force.
TEST_F(Undo, SourcePathTakenByAnotherFileIsLeft)
{
    Image("IM0", 1);
    Image("IM1", 2);
    Transfer("IM0", "A.IMA", ManifestDone::Moved);
    Transfer("IM1", "B.IMA", ManifestDone::Moved);
    WriteBytes(m_src + "/IM1", "someone else's");
    WriteManifest();
    const auto before = Snapshot(m_dir.Path());

    EXPECT_EQ(RunUndo(), UndoOutcome::NotStarted);
    EXPECT_EQ(Snapshot(m_dir.Path()), before);
    ASSERT_EQ(m_report.problems.size(), 1u);
    EXPECT_NE(m_report.problems[0].find("IM1"), std::string::npos) << m_report.problems[0];
    EXPECT_EQ(m_report.count.blocked, 1u);

    EXPECT_EQ(RunUndo(true), UndoOutcome::Incomplete);
    EXPECT_EQ(ReadBytes(m_src + "/IM1"), "someone else's");
    EXPECT_EQ(ReadBytes(m_dest + "/B.IMA"), before.at("out/B.IMA"));
    EXPECT_EQ(ReadBytes(m_src + "/IM0"), before.at("out/A.IMA"));
    EXPECT_EQ(fixtures::ListTree(m_dest), std::vector<std::string>{"B.IMA"});
    EXPECT_EQ(m_report.count.undone, 1u);
    EXPECT_EQ(m_report.count.blocked, 1u);
}

// A DICOMDIR is restored only where nothing stands: a file put in its place
// stays, and is reported.
TEST_F(Undo, DicomDirPlaceTakenIsLeft)
{
    fixtures::WriteFileSet(m_src, {{"IM0", Instance(1)}});
    Transfer("IM0", "A.IMA", ManifestDone::Moved);
    KeepDicomDir();
    WriteBytes(m_src + "/DICOMDIR", "not the set's");

    EXPECT_EQ(RunUndo(), UndoOutcome::NotStarted);
    EXPECT_EQ(RunUndo(true), UndoOutcome::Incomplete);
    EXPECT_EQ(ReadBytes(m_src + "/DICOMDIR"), "not the set's");
    EXPECT_TRUE(enginetest::Exists(m_src + "/IM0"));
    EXPECT_EQ(m_report.count.undone, 1u);
    ASSERT_EQ(m_report.problems.size(), 1u);
    EXPECT_NE(m_report.problems[0].find("DICOMDIR"), std::string::npos) << m_report.problems[0];
}

// A manifest may come from anyone: a path that climbs out of its folder,
// or is absolute, refuses the whole manifest before anything is read.
struct RefusedCase
{
    const char* label;
    const char* line;   // an image or another line, written by hand
    const char* reason; // what the refusal ends with
};

class UndoRefusedManifest : public Undo, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(UndoRefusedManifest, ChangesNothing)
{
    Image("IM0", 1);
    Transfer("IM0", "A.IMA", ManifestDone::Copied);
    const std::string sha = m_manifest.images[0].sha256;
    std::string line = GetParam().line;
    if (const std::size_t at = line.find("SHA"); at != std::string::npos)
        line.replace(at, 3, sha);
    WriteBytes(m_manifestPath, ManifestText() + line + "\n");
    const auto before = Snapshot(m_dir.Path());

    EXPECT_EQ(engine::RenameService::Undo(m_manifestPath, true, false, m_report), UndoOutcome::Refused);
    EXPECT_EQ(m_report.refusal, "the manifest " + m_manifestPath + " is refused: " + GetParam().reason);
    EXPECT_TRUE(m_report.steps.empty());
    EXPECT_EQ(Snapshot(m_dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Undo, UndoRefusedManifest,
    ::testing::Values(
        RefusedCase{
            "DestinationClimbsOut",
            R"({"image":{"source":0,"from":"IM0","to":"../src/IM0","size":1,"sha256":"SHA","uid":"1","done":"copied"}})",
            "its path '../src/IM0' leads outside the folder it is relative to"},
        RefusedCase{
            "SourceClimbsOut",
            R"({"image":{"source":0,"from":"x/../../out/A.IMA","to":"A.IMA","size":1,"sha256":"SHA","uid":"1","done":"moved"}})",
            "its path 'x/../../out/A.IMA' leads outside the folder it is relative to"},
        RefusedCase{
            "AbsoluteSource",
            R"({"image":{"source":0,"from":"/etc/passwd","to":"A.IMA","size":1,"sha256":"SHA","uid":"1","done":"moved"}})",
            "its path '/etc/passwd' leads outside the folder it is relative to"},
        RefusedCase{
            "UnknownSource",
            R"({"image":{"source":7,"from":"IM0","to":"A.IMA","size":1,"sha256":"SHA","uid":"1","done":"copied"}})",
            "line 4 is not a manifest's line"},
        RefusedCase{"MadeFolderClimbsOut", R"({"folder":{"made":".."}})",
                    "its path '..' leads outside the folder it is relative to"},
        RefusedCase{"KeptDicomDirClimbsOut", R"({"dicomdir":{"source":0,"removed":"DICOMDIR","kept":"../src/IM0"}})",
                    "its path '../src/IM0' leads outside the folder it is relative to"},
        RefusedCase{"NotJson", "this is no manifest line", "line 4 is not JSON"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.label; });

TEST_F(Undo, FileThatIsNoManifestIsRefused)
{
    WriteBytes(m_manifestPath, "IM0\tA.IMA\n");
    EXPECT_EQ(engine::RenameService::Undo(m_manifestPath, false, false, m_report), UndoOutcome::Refused);
    EXPECT_NE(m_report.refusal.find(m_manifestPath), std::string::npos) << m_report.refusal;
    EXPECT_EQ(engine::RenameService::Undo(m_dir / "none.jsonl", false, false, m_report), UndoOutcome::Refused);
}

// A dry run checks as the undo does and lists each step it would take, in
// order, changing nothing.
TEST_F(Undo, DryRunListsTheStepsAndChangesNothing)
{
    fixtures::WriteFileSet(m_src, {{"DICOM\\IM0", Instance(1)}, {"DICOM\\IM1", Instance(2)}});
    Image("COPY0", 3);
    MadeFolder("P");
    Transfer("DICOM/IM0", "P/A.IMA", ManifestDone::Moved);
    Transfer("DICOM/IM1", "P/B.IMA", ManifestDone::Moved);
    Transfer("COPY0", "P/C.IMA", ManifestDone::Copied);
    RemovedFolder("DICOM");
    KeepDicomDir();
    WriteManifest();
    const auto before = Snapshot(m_dir.Path());

    EXPECT_EQ(engine::RenameService::Undo(m_manifestPath, false, true, m_report), UndoOutcome::Completed) << Problems();
    EXPECT_EQ(Snapshot(m_dir.Path()), before);
    std::vector<std::pair<UndoStepKind, std::string>> steps;
    for (const engine::UndoStep& step : m_report.steps)
        steps.emplace_back(step.kind, enginetest::BaseName(step.path) + "<" + enginetest::BaseName(step.from));
    const std::vector<std::pair<UndoStepKind, std::string>> expected = {
        {UndoStepKind::MakeFolder, "DICOM<"},  {UndoStepKind::MoveBack, "IM0<A.IMA"},
        {UndoStepKind::MoveBack, "IM1<B.IMA"}, {UndoStepKind::RestoreDicomDir, "DICOMDIR<run.jsonl.dicomdir-0"},
        {UndoStepKind::DeleteCopy, "C.IMA<"},  {UndoStepKind::RemoveFolder, "P<"},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(m_report.count.undone, 3u);

    // With a file in the way, the dry run says so, as the undo would.
    fs::remove(Native(m_dest + "/P/B.IMA"));
    const auto damaged = Snapshot(m_dir.Path());
    EXPECT_EQ(engine::RenameService::Undo(m_manifestPath, false, true, m_report), UndoOutcome::NotStarted);
    EXPECT_TRUE(m_report.steps.empty());
    EXPECT_EQ(engine::RenameService::Undo(m_manifestPath, true, true, m_report), UndoOutcome::Incomplete);
    EXPECT_EQ(m_report.count.undone, 2u);
    EXPECT_EQ(m_report.count.missing, 1u);
    EXPECT_EQ(Snapshot(m_dir.Path()), damaged);
}

// Copies out of a disc image or a zip are checked against the entries'
// bytes, read through the archive: an entry with other bytes, or none,
// keeps its copy.
class UndoArchiveCopies : public Undo, public ::testing::WithParamInterface<const char*>
{};

TEST_P(UndoArchiveCopies, AreDeletedOnlyWhileTheEntryMatches)
{
    const std::string archive = m_dir / GetParam();
    WriteBytes(archive, ReadBytes(std::string(VANTREL_SET_ARCHIVES) + "/" + GetParam()));
    m_manifest.header.sources = {archive};
    const std::vector<std::string> entries = {"77654033/CR1/6154", "77654033/CR2/6247"};
    std::map<std::string, std::string> bytes;
    std::string error;
    ASSERT_TRUE(engine::ReadArchiveEntries(
        archive, {{entries[0], 0}, {entries[1], 1}},
        [&](std::size_t index, engine::ArchiveReader& reader, const engine::ArchiveEntry&) {
            return reader.Read(std::size_t(-1), bytes[entries[index]]);
        },
        error))
        << error;
    WriteBytes(m_dest + "/A.IMA", bytes[entries[0]]);
    Record(entries[0], "A.IMA", ManifestDone::Copied, bytes[entries[0]]);
    // Listed as the copy of an entry whose bytes are not the copy's.
    WriteBytes(m_dest + "/B.IMA", bytes[entries[0]]);
    Record(entries[1], "B.IMA", ManifestDone::Copied, bytes[entries[0]]);
    WriteBytes(m_dest + "/C.IMA", bytes[entries[1]]);
    Record("77654033/NONE", "C.IMA", ManifestDone::Copied, bytes[entries[1]]);

    EXPECT_EQ(RunUndo(true), UndoOutcome::Incomplete);
    EXPECT_EQ(fixtures::ListTree(m_dest), (std::vector<std::string>{"B.IMA", "C.IMA"}));
    EXPECT_EQ(m_report.count.undone, 1u);
    EXPECT_EQ(m_report.count.blocked, 2u);
    EXPECT_EQ(ReadBytes(archive), ReadBytes(std::string(VANTREL_SET_ARCHIVES) + "/" + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Undo, UndoArchiveCopies, ::testing::Values("set.zip", "set-rr.iso"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param).find(".zip") != std::string::npos ? "Zip" : "DiscImage";
                         });

// Real runs that keep a manifest, undone: the sources are back byte for byte
// (with the DICOMDIR a run deleted), and the destination is as it was.
struct RealRunCase
{
    const char* label;
    bool inPlace;
    bool deleteSource;
    const char* archive; // a disc image or zip of the set to copy from; null: a folder
};

class UndoOfARealRun : public ::testing::TestWithParam<RealRunCase>
{};

TEST_P(UndoOfARealRun, PutsEverythingBack)
{
    const RealRunCase& c = GetParam();
    TempDir dir;
    std::string source = dir / "src";
    if (c.archive) {
        source = dir / c.archive;
        WriteBytes(source, ReadBytes(std::string(VANTREL_SET_ARCHIVES) + "/" + c.archive));
    } else {
        fixtures::WriteFileSet(
            source,
            {{"DICOM\\ST0\\IM0", Instance(1)}, {"DICOM\\ST0\\IM1", Instance(2)}, {"DICOM\\ST1\\IM0", Instance(3)}});
    }
    const std::string dest = c.inPlace ? source : dir / "dest";
    fs::create_directories(Native(dest));
    const auto sourceBefore = c.archive ? std::map<std::string, std::string>{} : Snapshot(source);
    const std::string archiveBefore = c.archive ? ReadBytes(source) : std::string();
    RunSettings settings = enginetest::Settings(source, dest, false, c.deleteSource);
    std::string problem;
    ASSERT_TRUE(engine::RenameService::MakeSettings(settings, problem)) << problem;
    // Folders made for the names; pydicom's set keeps the default names.
    if (!c.archive)
        settings.m_namePattern = "{PatientID|\"P\"}/{SeriesNumber}/{InstanceNumber}.dcm";
    settings.m_manifestFile = dir / "run.jsonl";
    ASSERT_TRUE(engine::RenameService::CheckManifest(settings, problem)) << problem;
    fixtures::RecordingFeedback feedback;
    // The emptied folders inside a source's top-level folder stay after
    // --delete-source, with the note.
    const engine::RunOutcome outcome = engine::RenameService::Run(settings, feedback);
    ASSERT_EQ(outcome, c.deleteSource ? engine::RunOutcome::SourcesNotRemoved : engine::RunOutcome::Completed);
    if (!c.archive) {
        ASSERT_EQ(enginetest::Exists(source + "/DICOMDIR"), !c.deleteSource);
    }

    engine::UndoReport report;
    EXPECT_EQ(engine::RenameService::Undo(dir / "run.jsonl", false, false, report), UndoOutcome::Completed)
        << (report.problems.empty() ? std::string() : report.problems.front());
    EXPECT_GT(report.count.undone, 0u);
    if (c.archive) {
        EXPECT_EQ(ReadBytes(source), archiveBefore);
        EXPECT_TRUE(fixtures::ListTree(dest).empty());
    } else {
        EXPECT_EQ(Snapshot(source), sourceBefore);
        if (!c.inPlace) {
            EXPECT_TRUE(fixtures::ListTree(dest).empty());
        }
    }
    // Run again, it finds everything undone already.
    EXPECT_EQ(engine::RenameService::Undo(dir / "run.jsonl", false, false, report), UndoOutcome::Completed);
    EXPECT_EQ(report.count.undone, 0u);
    EXPECT_TRUE(report.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Undo, UndoOfARealRun,
                         ::testing::Values(RealRunCase{"Copy", false, false, nullptr},
                                           RealRunCase{"MoveAndDeleteSources", false, true, nullptr},
                                           RealRunCase{"RenameInPlace", true, false, nullptr},
                                           RealRunCase{"RenameInPlaceAndDeleteSources", true, true, nullptr},
                                           RealRunCase{"CopyOutOfAZip", false, false, "set.zip"},
                                           RealRunCase{"CopyOutOfADiscImage", false, false, "set-rr.iso"}),
                         [](const ::testing::TestParamInfo<RealRunCase>& param) { return param.param.label; });
