// SPDX-License-Identifier: BSD-3-Clause
// A run's record: every kind of line written and read back, a line cut
// short by a power cut, paths that are not UTF-8, and paths a manifest from
// anyone may hold.
#include "EngineTestSupport.h"

#include "engine/record/Manifest.h"
#include "platform/PathJoin.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Checks the manifest's text format: lines made by the writing functions are joined with line ends
// and handed to ParseManifest, and the fields that come back are compared with those put in.
// Header and Image supply filled-in records for this. Further tests cover damaged text, the
// resolving of listed paths against a destination folder, and the checksum lines written for
// sha256sum.
ManifestHeader Header()
{
    ManifestHeader header;
    header.version = "1.0.0.1";
    header.time = "2026-12-18T10:30:00Z";
    // The quotes and the backslash must be escaped in JSON, so reading these back tests both
    // directions.
    header.sources = {"/media/cd \"one\"", "C:\\disc2.iso"};
    header.destination = "/home/u/Scans";
    header.options = {"--name-pattern={PatientID}/{InstanceNumber}", "--delete-source"};
    header.naming = "{PatientID}/{InstanceNumber}";
    header.action = "move";
    return header;
}

ManifestImage Image(std::string from, std::string to, ManifestDone done)
{
    ManifestImage image;
    image.source = 1;
    image.from = std::move(from);
    image.to = std::move(to);
    // Above 4294967295, so a size squeezed through 32 bits would not read back the same.
    image.size = 5000000000ULL;
    image.sha256 = std::string(64, 'a');
    image.uid = "1.2.3";
    image.done = done;
    return image;
}

} // namespace

TEST(Manifest, EveryLineReadsBackAsWritten)
{
    const ManifestImage tabbed = Image("DICOM/ST0\t/IM\n0", "Dö/ß\\x.dcm", ManifestDone::Moved);
    // The bytes FF and FE never occur in UTF-8, so this name cannot be stored as plain JSON text.
    const ManifestImage raw = Image(std::string("IM\xff\xfe"), "b", ManifestDone::Duplicate);
    // Its source stays unset, which marks a folder made at the destination; the removed one below
    // names the source it belonged to.
    ManifestFolder made;
    made.path = "12345/001";
    ManifestFolder removed;
    removed.path = "DICOM/ST0";
    removed.source = 1;
    ManifestDicomDir dicomDir;
    dicomDir.source = 1;
    dicomDir.removed = "DICOMDIR";
    dicomDir.kept = "run.jsonl.dicomdir-1";
    // The text includes a well-formed line with the unknown key "later", which the parser must
    // skip without an error.
    const std::string text = ManifestHeaderLine(Header()) + '\n' + ManifestFolderLine(made) + '\n' +
                             ManifestImageLine(tabbed) + '\n' + ManifestImageLine(raw) + '\n' +
                             ManifestFolderLine(removed) + '\n' + ManifestDicomDirLine(dicomDir) + '\n' +
                             "{\"later\":{\"kind\":[1,true,null]}}\n" + ManifestEndLine("completed") + '\n';
    std::string error;
    const std::optional<Manifest> manifest = ParseManifest(text, error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->header.sources, Header().sources);
    EXPECT_EQ(manifest->header.options, Header().options);
    EXPECT_EQ(manifest->header.action, "move");
    ASSERT_EQ(manifest->images.size(), 2u);
    EXPECT_EQ(manifest->images[0].from, tabbed.from);
    EXPECT_EQ(manifest->images[0].to, tabbed.to);
    EXPECT_EQ(manifest->images[0].size, 5000000000ULL);
    EXPECT_EQ(manifest->images[0].done, ManifestDone::Moved);
    EXPECT_EQ(manifest->images[1].from, raw.from);
    EXPECT_NE(ManifestImageLine(raw).find("\"from_hex\":\"494dfffe\""), std::string::npos);
    ASSERT_EQ(manifest->folders.size(), 2u);
    EXPECT_FALSE(manifest->folders[0].source);
    EXPECT_EQ(manifest->folders[1].source, 1u);
    ASSERT_EQ(manifest->dicomDirs.size(), 1u);
    EXPECT_EQ(manifest->dicomDirs[0].kept, "run.jsonl.dicomdir-1");
    EXPECT_TRUE(manifest->ended);
}

// A power cut while a line was written leaves it without its line end: it
// never was. A whole line that is not a manifest's is a fault.
TEST(Manifest, LineCutShortIsIgnoredAndDamageIsNot)
{
    const std::string start =
        ManifestHeaderLine(Header()) + '\n' + ManifestImageLine(Image("a", "b", ManifestDone::Copied)) + '\n';
    std::string error;
    // The last line has no line end, so it is dropped and the one whole image before it remains.
    // With no end line, ended stays false.
    const std::optional<Manifest> cut = ParseManifest(start + "{\"image\":{\"source\":1,\"fr", error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(cut->images.size(), 1u);
    EXPECT_FALSE(cut->ended);

    // These lines do have their line ends, so an image lacking fields, text that is not JSON or a
    // foreign manifest value fails the whole parse, as does empty text.
    for (const std::string& bad :
         {start + "{\"image\":{\"source\":1}}\n", start + "not json\n", std::string("{\"manifest\":\"other\"}\n"),
          std::string(""),
          ManifestHeaderLine(Header()) + "\n" +
              ManifestImageLine(Image("a", "b", ManifestDone::Copied)).replace(18, 1, "7") + "\n"}) {
        EXPECT_FALSE(ParseManifest(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Manifest, PathsStayInsideTheirFolder)
{
    // The expected path is joined part by part, so it carries the platform's own separator.
    EXPECT_EQ(ResolveManifestPath("/d", "a/b c/x.dcm"),
              platform::JoinPath(platform::JoinPath(platform::JoinPath("/d", "a"), "b c"), "x.dcm"));
    // Besides absolute paths and ones that climb out, such as a/../../b, the spellings a//b, ./a
    // and a/ are refused although they would stay inside: empty and dot parts are not accepted.
    for (const char* refused : {"", "/etc/passwd", "\\x", "C:x", "a/../../b", "..", "a//b", "./a", "a/"})
        EXPECT_FALSE(ResolveManifestPath("/d", refused)) << refused;
}

TEST(Manifest, Sha256SumLinesAreWhatSha256sumReads)
{
    const std::string digest(64, 'b');
    EXPECT_EQ(Sha256SumLine(digest, "a b/c.dcm"), digest + " *a b/c.dcm");
    // sha256sum reads a leading backslash as a sign that the name is escaped, so a backslash
    // becomes two and a line feed becomes \n, keeping the entry on one line.
    EXPECT_EQ(Sha256SumLine(digest, "a\\b\nc"), "\\" + digest + " *a\\\\b\\nc");
}
