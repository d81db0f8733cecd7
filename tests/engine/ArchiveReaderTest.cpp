// SPDX-License-Identifier: BSD-3-Clause
// The archive reader on real disc images (genisoimage) and zip files
// (Python's zipfile, and a writer for what zipfile cannot write), made by
// make-archives.py at build time: what entries it finds, the names it gives
// them in any locale, their data, and what it refuses.
#include "source/ArchiveReader.h"

#include "fixtures/FixtureBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <string>
#include <vector>

using engine::ArchiveEntry;
using engine::ArchiveEntryKind;
using engine::ArchiveReader;

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(VANTREL_ARCHIVE_FIXTURES) + "/" + name;
}

// 2001-02-03 04:05:06 UTC, IM001's modification time in every archive.
constexpr std::int64_t kIm001Time = 981173106;

// IM000's bytes, as make-archives.py writes them.
std::string Im000()
{
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

const char* KindName(ArchiveEntryKind kind)
{
    switch (kind) {
    case ArchiveEntryKind::File: return "file";
    case ArchiveEntryKind::Folder: return "folder";
    case ArchiveEntryKind::Link: return "link";
    case ArchiveEntryKind::HardLink: return "hard link";
    case ArchiveEntryKind::Other: break;
    }
    return "other";
}

// Every entry of an archive read in one pass, each file's data read whole.
struct Pass
{
    std::vector<ArchiveEntry> entries;
    std::map<std::string, std::string> data; // by path, for files
    std::string failure; // where the pass stopped, and why: "open: ...", "next: ...", "read PATH: ..."
};

Pass ReadPass(ArchiveReader& reader)
{
    Pass pass;
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        pass.entries.push_back(entry);
        if (entry.kind != ArchiveEntryKind::File)
            continue;
        std::string& bytes = pass.data[entry.path];
        if (!reader.ReadRest([&](const char* data, std::size_t size) {
                bytes.append(data, size);
                return true;
            })) {
            pass.failure = "read " + entry.path + ": " + reader.Error();
            return pass;
        }
    }
    if (!reader.Error().empty())
        pass.failure = "next: " + reader.Error();
    return pass;
}

Pass ReadArchive(const std::string& path)
{
    ArchiveReader reader;
    std::string error;
    if (!reader.Open(path, error)) {
        Pass pass;
        pass.failure = "open: " + error;
        return pass;
    }
    return ReadPass(reader);
}

// "path kind" for each entry, links with their targets, in the archive's order.
std::vector<std::string> Listing(const Pass& pass)
{
    std::vector<std::string> listing;
    for (const ArchiveEntry& entry : pass.entries) {
        std::string line = entry.path + " " + KindName(entry.kind);
        if (!entry.linkTarget.empty())
            line += " -> " + entry.linkTarget;
        if (entry.climbsOut)
            line += " (climbs out)";
        listing.push_back(line);
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

// The process's locale for a while: the reader's names must not depend on it.
class ProcessLocale
{
public:
    explicit ProcessLocale(const char* name) : m_before(std::setlocale(LC_ALL, nullptr))
    {
        m_available = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool Available() const { return m_available; }

private:
    std::string m_before;
    bool m_available = false;
};

// The C locale (what a program has that never chose one), UTF-8, and a
// Windows code page other than the OEM one.
const std::vector<const char*> kLocales = {"C", "C.UTF-8", ".1252"};

struct ListingCase
{
    const char* label;
    const char* fixture;
    std::vector<std::string> listing;
    std::map<std::string, std::string> data;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveListing : public ::testing::TestWithParam<ListingCase>
{};

// Each kind of archive gives its entries under the names a mounted disc or
// an unpacked zip shows, with their data, in every locale; opened under a
// name that is not ASCII.
TEST_P(ArchiveListing, GivesTheEntriesWithTheirNamesAndData)
{
    const ListingCase& c = GetParam();
    fixtures::TempDir dir;
    const std::string copy = dir / "\xc3\x84rchiv \xe6\x9c\xac";
    fixtures::WriteBytes(copy, fixtures::ReadBytes(Fixture(c.fixture)));
    int localesTried = 0;
    for (const char* locale : kLocales) {
        const ProcessLocale scope(locale);
        if (!scope.Available())
            continue;
        ++localesTried;
        SCOPED_TRACE(std::string("locale ") + locale);
        const Pass pass = ReadArchive(copy);
        ASSERT_EQ(pass.failure, "");
        EXPECT_EQ(Listing(pass), c.listing);
        EXPECT_EQ(pass.data, c.data);
        for (const ArchiveEntry& entry : pass.entries) {
            if (entry.kind == ArchiveEntryKind::File) {
                EXPECT_EQ(entry.size, c.data.at(entry.path).size()) << entry.path;
            }
            if (entry.path == "DICOM/ST000/SE000/IM001") {
                EXPECT_EQ(entry.modified, kIm001Time);
            }
        }
    }
    EXPECT_GT(localesTried, 0);
}

const std::map<std::string, std::string> kSetData = {
    {"DICOMDIR", "the DICOMDIR"},
    {"DICOM/ST000/SE000/IM000", Im000()},
    {"DICOM/ST000/SE000/IM001", "the second image"},
    {"\xc3\x84rger/\xc3\x9c.dcm", "umlauts"},
};

const std::vector<std::string> kSetFolders = {"DICOM folder", "DICOM/ST000 folder", "DICOM/ST000/SE000 folder",
                                              "\xc3\x84rger folder"};

std::vector<std::string> SetListing(std::vector<std::string> extra, bool withAllFolders = true)
{
    std::vector<std::string> listing = {"DICOMDIR file", "DICOM/ST000/SE000/IM000 file", "DICOM/ST000/SE000/IM001 file",
                                        "\xc3\x84rger/\xc3\x9c.dcm file"};
    if (withAllFolders)
        listing.insert(listing.end(), kSetFolders.begin(), kSetFolders.end());
    listing.insert(listing.end(), extra.begin(), extra.end());
    std::sort(listing.begin(), listing.end());
    return listing;
}

const std::vector<ListingCase> kListingCases = {
    // Rock Ridge names and symbolic links, as Linux mastering tools write discs.
    {"RockRidgeDisc", "disc-rr.iso",
     SetListing({"link link -> DICOM/ST000", "DICOM/up link -> ../DICOMDIR", "out link -> ../../etc (climbs out)",
                 "abs link -> /etc/passwd (climbs out)"}),
     kSetData},
    // Joliet names (UTF-16 on the disc), as Windows mastering tools write them.
    {"JolietDisc", "disc-joliet.iso", SetListing({}), kSetData},
    // ISO 9660 names alone: upper case, without their version (";1", ";2").
    {"PlainIsoDisc",
     "disc-plain.iso",
     {"DICOM folder", "DICOM/ST000 folder", "DICOM/ST000/SE000 folder", "DICOM/ST000/SE000/IM000 file",
      "DICOM/ST000/SE000/IM001 file", "DICOMDIR file", "README.TXT file"},
     {{"DICOMDIR", "the DICOMDIR"},
      {"DICOM/ST000/SE000/IM000", Im000()},
      {"DICOM/ST000/SE000/IM001", "the second image"},
      {"README.TXT", "read me"}}},
    // Deflated, as Python's zipfile writes it: the one folder it has an entry for.
    {"Zip", "set.zip", SetListing({"DICOM folder"}, false), kSetData},
};

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveListing, ::testing::ValuesIn(kListingCases),
                         [](const ::testing::TestParamInfo<ListingCase>& param) { return param.param.label; });

// A zip name is code page 437 unless its entry says it is UTF-8 (the flag,
// or a Unicode path field written for this very name), in any locale. Each
// entry's data is the name it must be given.
TEST(ArchiveReader, ZipNamesAreUtf8WhereTheEntrySaysSoElseCodePage437)
{
    for (const char* locale : kLocales) {
        const ProcessLocale scope(locale);
        if (!scope.Available())
            continue;
        SCOPED_TRACE(std::string("locale ") + locale);
        const Pass pass = ReadArchive(Fixture("names.zip"));
        ASSERT_EQ(pass.failure, "");
        ASSERT_EQ(pass.entries.size(), 6U);
        for (const ArchiveEntry& entry : pass.entries)
            EXPECT_EQ(entry.path, pass.data.at(entry.path));
        EXPECT_EQ(pass.entries[0].path, "\xc3\x9c.dcm"); // 0x9A
        EXPECT_EQ(pass.entries[1].path, "caf\xe2\x94\x9c\xe2\x8c\x90");
    }
}

// Names and links that would lead out of the folder an archive is unpacked
// in are flagged; "\" separates on Windows, so it counts as a separator.
TEST(ArchiveReader, FlagsNamesAndLinksThatClimbOut)
{
    const Pass pass = ReadArchive(Fixture("climb.zip"));
    ASSERT_EQ(pass.failure, "");
    const std::vector<std::string> expected = {
        "../evil.dcm file (climbs out)",
        "C:/drive.dcm file (climbs out)",
        "a/../../b.dcm file (climbs out)",
        "a\\..\\..\\c.dcm file (climbs out)",
        "abs link -> /etc/passwd (climbs out)",
        "abs.dcm file (climbs out)",
        "dot/ok.dcm file",
        "in/out link -> ../../x (climbs out)",
        "in/up link -> ../DICOMDIR",
        "win link -> C:\\x (climbs out)",
    };
    EXPECT_EQ(Listing(pass), expected);
}

struct FaultCase
{
    const char* label;
    const char* fixture;
    std::string failure;                 // the start of Pass::failure
    std::string says;                    // a part of it
    std::vector<std::string> readBefore; // files read whole before the fault
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArchiveFault : public ::testing::TestWithParam<FaultCase>
{};

// What cannot be read stops the pass with a sentence saying so, at the point
// where it is met; what came before it was read.
TEST_P(ArchiveFault, StopsWhereTheFaultIsAndSaysWhy)
{
    const FaultCase& c = GetParam();
    fixtures::TempDir dir;
    const std::string path = std::string(c.fixture) == "folder" ? dir.Path() : Fixture(c.fixture);
    const Pass pass = ReadArchive(path);
    EXPECT_EQ(pass.failure.compare(0, c.failure.size(), c.failure), 0) << pass.failure;
    EXPECT_NE(pass.failure.find(c.says), std::string::npos) << pass.failure;
    for (const std::string& file : c.readBefore) {
        const auto read = pass.data.find(file);
        EXPECT_TRUE(read != pass.data.end() && !read->second.empty()) << file;
    }
}

const std::vector<FaultCase> kFaultCases = {
    {"Tar", "set.tar", "open: ", "neither an ISO 9660 disc image nor a zip file", {}},
    {"EmptyFile", "empty.iso", "open: ", "neither an ISO 9660 disc image nor a zip file", {}},
    {"UdfOnlyDisc", "disc-udf.img", "open: ", "UDF", {}},
    {"MissingFile", "missing.zip", "open: Cannot open ", "missing.zip", {}},
    {"Folder", "folder", "open: Cannot open ", "", {}},
    {"EncryptedEntry", "encrypted.zip", "read secret.dcm: ", "encrypted", {"plain.dcm"}},
    {"DamagedZipData", "damaged.zip", "read DICOM/ST000/SE000/IM000: ", "cannot be read", {"DICOMDIR"}},
    {"ZipCutShort", "truncated.zip", "read DICOM/ST000/SE000/IM000: ", "cannot be read", {"DICOMDIR"}},
    {"DiscCutShort", "disc-truncated.iso", "read DICOM/ST000/SE000/IM000: ", "cannot be read", {"DICOMDIR"}},
};

INSTANTIATE_TEST_SUITE_P(Faults, ArchiveFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.label; });

// The first pass reads each image's first bytes, the second all of it: Read
// gives the start, ReadRest what is left, and both together the whole.
TEST(ArchiveReader, ReadGivesTheStartAndReadRestTheRest)
{
    const std::string im000 = Im000();
    for (const char* fixture : {"set.zip", "disc-rr.iso"}) {
        SCOPED_TRACE(fixture);
        ArchiveReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(Fixture(fixture), error)) << error;
        ArchiveEntry entry;
        while (reader.Next(entry) && entry.path != "DICOM/ST000/SE000/IM000") {
        }
        ASSERT_EQ(entry.path, "DICOM/ST000/SE000/IM000") << reader.Error();
        std::string bytes;
        ASSERT_TRUE(reader.Read(132, bytes));
        ASSERT_TRUE(reader.Read(100000, bytes)); // across the blocks libarchive gives
        EXPECT_EQ(bytes, im000.substr(0, 100132));
        std::size_t calls = 0;
        ASSERT_TRUE(reader.ReadRest([&](const char* data, std::size_t size) {
            bytes.append(data, size);
            ++calls;
            return true;
        }));
        EXPECT_EQ(bytes, im000);
        EXPECT_GT(calls, 0U);
        // At the end nothing more comes, and that is no failure.
        ASSERT_TRUE(reader.Read(10, bytes));
        EXPECT_EQ(bytes.size(), im000.size());
        // The next entry is there to read as usual.
        ASSERT_TRUE(reader.Next(entry)) << reader.Error();
    }
}

// A sink that stops makes ReadRest stop, and the pass goes on.
TEST(ArchiveReader, ReadRestStopsWhenTheSinkDoes)
{
    ArchiveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Fixture("set.zip"), error)) << error;
    ArchiveEntry entry;
    while (reader.Next(entry) && entry.path != "DICOM/ST000/SE000/IM000") {
    }
    std::size_t calls = 0;
    EXPECT_FALSE(reader.ReadRest([&](const char*, std::size_t) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1U);
    EXPECT_EQ(reader.Error(), "");
    ASSERT_TRUE(reader.Next(entry)) << reader.Error();
    EXPECT_EQ(entry.path, "DICOM/ST000/SE000/IM001");
}

// An archive in memory reads as the same file does.
TEST(ArchiveReader, ReadsAnArchiveInMemory)
{
    for (const char* fixture : {"set.zip", "disc-rr.iso"}) {
        SCOPED_TRACE(fixture);
        const std::string bytes = fixtures::ReadBytes(Fixture(fixture));
        ArchiveReader reader;
        std::string error;
        ASSERT_TRUE(reader.OpenMemory(bytes.data(), bytes.size(), error)) << error;
        const Pass fromMemory = ReadPass(reader);
        const Pass fromFile = ReadArchive(Fixture(fixture));
        EXPECT_EQ(fromMemory.failure, "");
        EXPECT_EQ(Listing(fromMemory), Listing(fromFile));
        EXPECT_EQ(fromMemory.data, fromFile.data);
    }
}

} // namespace
