// SPDX-License-Identifier: BSD-3-Clause
// Verifying a run's copies against its manifest, through the door: real
// DICOM files written by the toolkit, changed, removed or joined by others
// afterwards, and manifests that cannot be trusted.
#include "EngineTestSupport.h"

#include "engine/RenameService.h"
#include "engine/record/Manifest.h"
#include "platform/PathJoin.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace engine;
using fixtures::TempDir;

namespace {

// Hashes the whole text in one update and gives the digest as hex text, the form in which
// ImageLine stores it in a manifest line and the sidecar line repeats it.
std::string Sha256Of(const std::string& bytes)
{
    platform::Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return platform::Sha256::Hex(digest.Finish());
}

// `relative` ("/" between parts) inside `folder`, as the report names it.
std::string Inside(const std::string& folder, const std::string& relative)
{
    // A path that cannot be resolved becomes "?" rather than an exception, so callers can use the
    // result as plain text.
    return ResolveManifestPath(folder, relative).value_or("?");
}

// Only the destination varies between manifests. The source folder, time and naming pattern are
// fixed text that no check in these tests reads back.
ManifestHeader HeaderFor(const std::string& destination)
{
    ManifestHeader header;
    header.version = "1.0.0.1";
    header.time = "2026-12-18T10:30:00Z";
    header.sources = {"/media/cdrom"};
    header.destination = destination;
    header.naming = "{PatientID}/{InstanceNumber}";
    header.action = "copy";
    return header;
}

// The line of a file the run left at `to` in `destination`, as it is now.
ManifestImage ImageLine(const std::string& destination, const std::string& to, ManifestDone done = ManifestDone::Copied)
{
    // Size and digest come from the bytes on disk at this moment, so the file must be written
    // before this call, and a test's damage must come after it. Called later, the line would
    // describe the damaged file and nothing would be reported.
    const std::string bytes = fixtures::ReadBytes(Inside(destination, to));
    ManifestImage image;
    // A made-up source path, such as "DICOM/series/B.IMA" for "series/B.IMA"; no such source file
    // is written.
    image.from = "DICOM/" + to;
    image.to = to;
    image.size = bytes.size();
    image.sha256 = Sha256Of(bytes);
    image.uid = "1.2.3";
    image.done = done;
    return image;
}

// `more`: further lines, each with its line end.
void WriteManifest(const std::string& path, const ManifestHeader& header, const std::vector<ManifestImage>& images,
                   const std::string& more = std::string())
{
    // One line for the header, one per image, then `more`, then the end line. For VerifyRun's
    // three images that makes 1 + 3 + 1 = 5 lines, a count the BadJsonLine case depends on.
    std::string text = ManifestHeaderLine(header) + '\n';
    for (const ManifestImage& image : images)
        text += ManifestImageLine(image) + '\n';
    // `more` goes in ahead of the end line, so its lines belong to the manifest's body and do not
    // trail a finished manifest.
    fixtures::WriteBytes(path, text + more + ManifestEndLine("completed") + '\n');
}

// A run's destination: three real images, one in a folder, and its
// manifest beside the destination.
class VerifyRun
{
public:
    // Builds the state right after a completed run: files first, then the lines that describe
    // them, then the manifest. A test changes something afterwards and calls Verify on Manifest().
    VerifyRun()
    {
        // All images must exist before the second loop, because ImageLine reads each one back.
        for (const char* to : kImages) {
            fixtures::ImageHeader header;
            header.pixelBytes = 256;
            fixtures::WriteImage(Inside(Destination(), to), header);
        }
        std::vector<ManifestImage> images;
        for (const char* to : kImages)
            images.push_back(ImageLine(Destination(), to));
        // The manifest lies outside Destination(), so it plays no part in the search for files
        // that are not listed.
        WriteManifest(Manifest(), HeaderFor(Destination()), images);
    }

    std::string Destination() const { return m_dir / "dest"; }
    std::string Manifest() const { return m_dir / "run.jsonl"; }
    std::string File(const std::string& relative) const { return Inside(Destination(), relative); }

    // Also the order of the manifest's image lines, which a report's lists are expected to follow.
    static constexpr const char* kImages[] = {"A.IMA", "series/B.IMA", "C.IMA"};

private:
    TempDir m_dir;
};

// One row of the table: a change made to a fresh VerifyRun and the report it must lead to. When
// `error` is set, the test leaves `missing`, `changed` and `notListed` unchecked.
struct ChangeCase
{
    const char* label;
    // A plain function pointer, so a case can capture nothing and reaches the files only through
    // `run`.
    void (*change)(const VerifyRun& run); // what happened after the run
    // Files found exactly as listed: the three of VerifyRun less those missing or changed, or 0
    // when the manifest is refused.
    std::size_t verified;
    std::vector<std::string> missing; // inside the destination
    // Compared index by index, so the entries must stand in the order the report gives them.
    std::vector<std::pair<std::string, FileChange>> changed;
    std::vector<std::string> notListed;
    const char* error; // what the manifest's refusal says; null: none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ChangeCase's namespace;
// otherwise a failing case would be printed as raw bytes.
inline void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.label;
}

// Holds no state: each case builds its own VerifyRun in the test body, so one case's damage cannot
// reach another.
class VerifyChanges : public ::testing::TestWithParam<ChangeCase>
{};

} // namespace

// Applies the case's change to an untouched run, verifies once, then takes one of two ways: a
// refused manifest is checked by its message alone, an accepted one by its count and its three
// lists.
TEST_P(VerifyChanges, NameEveryFileNotAsTheRunLeftIt)
{
    const ChangeCase& c = GetParam();
    const VerifyRun run;
    c.change(run);
    const VerifyReport report = RenameService::Verify(run.Manifest());
    if (c.error) {
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the manifest's path.
        EXPECT_EQ(report.error.rfind("manifest '" + run.Manifest() + "': ", 0), 0u) << report.error;
        EXPECT_NE(report.error.find(c.error), std::string::npos) << report.error;
        // A refusal must not look like a success: nothing counts as verified, even where some of
        // the lines were good.
        EXPECT_FALSE(report.Passes());
        EXPECT_EQ(report.verified, 0u);
        return;
    }
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.verified, c.verified);
    std::vector<std::string> missing;
    for (const std::string& relative : c.missing)
        missing.push_back(run.File(relative));
    EXPECT_EQ(report.missing, missing);
    // Fatal on a mismatch, because the loop below indexes report.changed up to the expected size.
    ASSERT_EQ(report.changed.size(), c.changed.size());
    for (std::size_t i = 0; i < c.changed.size(); ++i) {
        EXPECT_EQ(report.changed[i].path, run.File(c.changed[i].first));
        EXPECT_EQ(report.changed[i].change, c.changed[i].second);
    }
    std::vector<std::string> notListed;
    for (const std::string& relative : c.notListed)
        notListed.push_back(run.File(relative));
    EXPECT_EQ(report.notListed, notListed);
    // Files that are not listed do not enter into passing: only a missing or changed file makes
    // the verification fail.
    EXPECT_EQ(report.Passes(), c.missing.empty() && c.changed.empty());
}

// The unary plus turns each lambda into the function pointer that ChangeCase::change holds. Labels
// become test names, so they must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Verify, VerifyChanges,
    ::testing::Values(
        ChangeCase{"AllAsWritten", +[](const VerifyRun&) {}, 3, {}, {}, {}, nullptr},
        ChangeCase{"FlippedByte",
                   +[](const VerifyRun& run) {
                       std::string bytes = fixtures::ReadBytes(run.File("series/B.IMA"));
                       // Flipping one bit keeps the length, so the size still agrees and only the
                       // digest can reveal the change.
                       bytes[bytes.size() - 7] ^= 0x01;
                       fixtures::WriteBytes(run.File("series/B.IMA"), bytes);
                   },
                   2,
                   {},
                   {{"series/B.IMA", FileChange::Content}},
                   {},
                   nullptr},
        ChangeCase{"RemovedFile",
                   +[](const VerifyRun& run) { std::filesystem::remove(std::filesystem::u8path(run.File("C.IMA"))); },
                   2,
                   {"C.IMA"},
                   {},
                   {},
                   nullptr},
        ChangeCase{"CutShort",
                   +[](const VerifyRun& run) {
                       const std::string bytes = fixtures::ReadBytes(run.File("A.IMA"));
                       // Half the bytes are left, so the length alone shows the change, which is
                       // expected as Size and not as Content.
                       fixtures::WriteBytes(run.File("A.IMA"), bytes.substr(0, bytes.size() / 2));
                   },
                   2,
                   {},
                   {{"A.IMA", FileChange::Size}},
                   {},
                   nullptr},
        ChangeCase{"FolderInItsPlace",
                   +[](const VerifyRun& run) {
                       // The name still exists afterwards, but as a folder: the report must call
                       // it changed, not missing.
                       std::filesystem::remove(std::filesystem::u8path(run.File("A.IMA")));
                       std::filesystem::create_directory(std::filesystem::u8path(run.File("A.IMA")));
                   },
                   2,
                   {},
                   {{"A.IMA", FileChange::NotAFile}},
                   {},
                   nullptr},
        // Another run's files, or the user's, may share the destination;
        // hidden files are the system's.
        ChangeCase{"OtherFilesAreOnlyNoted",
                   +[](const VerifyRun& run) {
                       // The expected list has "notes.txt" before "other/D.IMA", not the order of
                       // writing here, and leaves ".hidden" out. All three listed files still
                       // verify.
                       fixtures::WriteImage(run.File("other/D.IMA"));
                       fixtures::WriteBytes(run.File("notes.txt"), "mine");
                       fixtures::WriteBytes(run.File(".hidden"), "system");
                   },
                   3,
                   {},
                   {},
                   {"notes.txt", "other/D.IMA"},
                   nullptr},
        ChangeCase{"SeveralFaultsAtOnce",
                   +[](const VerifyRun& run) {
                       std::filesystem::remove(std::filesystem::u8path(run.File("A.IMA")));
                       // An empty file is still there, so it counts as changed in size. With A.IMA
                       // gone as well, 3 - 1 - 1 = 1 file verifies.
                       fixtures::WriteBytes(run.File("C.IMA"), "");
                       // A stray is noticed even in a subfolder the run itself filled.
                       fixtures::WriteBytes(run.File("series/E.IMA"), "stray");
                   },
                   1,
                   {"A.IMA"},
                   {{"C.IMA", FileChange::Size}},
                   {"series/E.IMA"},
                   nullptr},
        ChangeCase{"PathLeadingOutside",
                   +[](const VerifyRun& run) {
                       // The file outside really exists, so the refusal must come from the path
                       // and not from a failed lookup.
                       fixtures::WriteBytes(run.Destination() + "/../outside.IMA", "not the run's");
                       ManifestImage climbing = ImageLine(run.Destination(), "A.IMA");
                       // "series/.." returns to the destination and the second ".." climbs to its
                       // parent, which is where outside.IMA lies.
                       climbing.to = "series/../../outside.IMA";
                       // C.IMA is listed first and is intact, yet the expected count is 0: one bad
                       // path refuses the whole manifest.
                       WriteManifest(run.Manifest(), HeaderFor(run.Destination()),
                                     {ImageLine(run.Destination(), "C.IMA"), climbing});
                   },
                   0,
                   {},
                   {},
                   {},
                   "it names a file outside its destination: series/../../outside.IMA"},
        ChangeCase{"AbsolutePath",
                   +[](const VerifyRun& run) {
                       ManifestImage absolute = ImageLine(run.Destination(), "A.IMA");
                       // This names a file that does lie inside the destination; it is refused
                       // because `to` must be relative. The expected message stops at the colon,
                       // since the temporary folder's path differs from run to run.
                       absolute.to = run.File("A.IMA");
                       WriteManifest(run.Manifest(), HeaderFor(run.Destination()), {absolute});
                   },
                   0,
                   {},
                   {},
                   {},
                   "it names a file outside its destination: "},
        ChangeCase{"NotAManifest",
                   +[](const VerifyRun& run) { fixtures::WriteBytes(run.Manifest(), "{\"files\":[\"A.IMA\"]}\n"); },
                   0,
                   {},
                   {},
                   {},
                   "it is not a manifest of Vantrel's"},
        ChangeCase{"BadJsonLine",
                   +[](const VerifyRun& run) {
                       const std::string text = fixtures::ReadBytes(run.Manifest());
                       fixtures::WriteBytes(run.Manifest(), text + "{\"image\":{\"to\":\n");
                   },
                   0,
                   {},
                   {},
                   {},
                   "line 6 is not JSON"},
        ChangeCase{"ManifestGone",
                   +[](const VerifyRun& run) { std::filesystem::remove(std::filesystem::u8path(run.Manifest())); },
                   0,
                   {},
                   {},
                   {},
                   "it cannot be read: "}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) { return param.param.label; });

// A manifest kept in its destination, with its FILE.sha256 and a DICOMDIR's
// copy beside it, names the run's own files: none is another's. A
// duplicate's file is one the run only compared, so only an image the run
// (or an earlier one) transferred is reread.
TEST(Verify, RunsOwnFilesInTheDestinationAreNotOthers)
{
    const TempDir dir;
    const std::string destination = dir / "dest";
    fixtures::WriteImage(Inside(destination, "A.IMA"));
    fixtures::WriteImage(Inside(destination, "B.IMA"));
    fixtures::WriteImage(Inside(destination, "earlier/C.IMA"));
    std::vector<ManifestImage> images = {ImageLine(destination, "A.IMA"),
                                         ImageLine(destination, "earlier/C.IMA", ManifestDone::Earlier)};
    // B.IMA is another run's, the same image with its own file meta group.
    ManifestImage duplicate = ImageLine(destination, "B.IMA", ManifestDone::Duplicate);
    // Size 1 and a digest of zeros cannot match B.IMA. Were a duplicate reread, it would turn up
    // in `changed`, so the empty list below proves it was not.
    duplicate.size = 1;
    duplicate.sha256 = std::string(64, '0');
    images.push_back(duplicate);
    const std::string manifest = Inside(destination, "run.jsonl");
    ManifestDicomDir dicomDir;
    // `kept` names the DICOMDIR's copy. That file is the run's own only because this line of the
    // manifest says so.
    dicomDir.removed = "DICOMDIR";
    dicomDir.kept = "run.jsonl.dicomdir-0";
    WriteManifest(manifest, HeaderFor(destination), images, ManifestDicomDirLine(dicomDir) + '\n');
    // The sidecar's name is the manifest's with ".sha256" added; its content here is a digest line
    // for A.IMA.
    fixtures::WriteBytes(manifest + ".sha256", Sha256SumLine(images[0].sha256, "A.IMA") + '\n');
    fixtures::WriteBytes(Inside(destination, dicomDir.kept), "a DICOMDIR's bytes");

    const VerifyReport report = RenameService::Verify(manifest);
    EXPECT_EQ(report.error, "");
    // Three image lines but two files verified: the Copied and the Earlier one. The duplicate
    // counts neither as verified nor as changed.
    EXPECT_EQ(report.verified, 2u);
    EXPECT_TRUE(report.missing.empty());
    EXPECT_TRUE(report.changed.empty());
    // B.IMA is absent here too, since a duplicate's line still lists its file.
    EXPECT_EQ(report.notListed, std::vector<std::string>{});
    EXPECT_TRUE(report.Passes());

    // Another manifest's name is another run's file.
    fixtures::WriteBytes(Inside(destination, "other.jsonl"), "{}\n");
    EXPECT_EQ(RenameService::Verify(manifest).notListed, std::vector<std::string>{Inside(destination, "other.jsonl")});
}

// The files are read several at once; what is found keeps the manifest's
// order, and every file is counted once.
TEST(Verify, ManyFilesAreReportedInTheManifestsOrder)
{
    const TempDir dir;
    const std::string destination = dir / "dest";
    std::vector<ManifestImage> images;
    for (int i = 0; i < 40; ++i) {
        // Neighbouring lines fall into different folders: 17 gives "S2/IM17.dcm" and 18 gives
        // "S0/IM18.dcm".
        const std::string to = "S" + std::to_string(i % 3) + "/IM" + std::to_string(i) + ".dcm";
        fixtures::ImageHeader header;
        header.instanceNumber = std::to_string(i);
        // Sizes grow from 0 to 64 * 39 = 2496 pixel bytes, so the files do not all take the same
        // work to read.
        header.pixelBytes = 64 * static_cast<std::size_t>(i);
        fixtures::WriteImage(Inside(destination, to), header);
        images.push_back(ImageLine(destination, to));
    }
    // Written before any damage, from lines that ImageLine took of the intact files.
    WriteManifest(dir / "run.jsonl", HeaderFor(destination), images);
    std::vector<std::string> missing;
    std::vector<std::string> changed;
    for (const int i : {3, 17, 29, 38}) {
        missing.push_back(Inside(destination, images[i].to));
        std::filesystem::remove(std::filesystem::u8path(missing.back()));
    }
    for (const int i : {0, 21, 39}) {
        changed.push_back(Inside(destination, images[i].to));
        std::string bytes = fixtures::ReadBytes(changed.back());
        // The length stays the same, so each of these must be reported as Content.
        bytes[bytes.size() / 2] ^= 0x40;
        fixtures::WriteBytes(changed.back(), bytes);
    }

    const VerifyReport report = RenameService::Verify(dir / "run.jsonl");
    EXPECT_EQ(report.error, "");
    // 40 files less 4 removed and 3 altered.
    EXPECT_EQ(report.verified, 33u);
    EXPECT_EQ(report.missing, missing);
    std::vector<std::string> changedPaths;
    for (const ChangedFile& file : report.changed) {
        changedPaths.push_back(file.path);
        EXPECT_EQ(file.change, FileChange::Content) << file.path;
    }
    EXPECT_EQ(changedPaths, changed);
    EXPECT_TRUE(report.notListed.empty());
}

// A file cut short says how long it is and how long it was.
TEST(Verify, ChangedSizeGivesBothSizes)
{
    const VerifyRun run;
    const std::string bytes = fixtures::ReadBytes(run.File("series/B.IMA"));
    // The file grows by the four bytes of "more", so a longer file is told by its size just as a
    // shorter one is.
    fixtures::WriteBytes(run.File("series/B.IMA"), bytes + "more");
    const VerifyReport report = RenameService::Verify(run.Manifest());
    ASSERT_EQ(report.changed.size(), 1u);
    EXPECT_EQ(report.changed[0].change, FileChange::Size);
    // `size` is what is on disk now and `listedSize` what the manifest says; swapping the two
    // would make both checks fail.
    EXPECT_EQ(report.changed[0].size, bytes.size() + 4);
    EXPECT_EQ(report.changed[0].listedSize, bytes.size());
}
