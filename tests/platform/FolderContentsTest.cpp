// SPDX-License-Identifier: BSD-3-Clause
// What a scan and the search for duplicates ask of the file layer, on every
// system: a folder's entries with what each is, whether two names are one
// file, and whether two files agree after their first bytes.
#include "fixtures/FixtureBuilder.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win32/WindowsApi.h"
#endif

using fixtures::TempDir;
using fixtures::WriteBytes;

namespace fs = std::filesystem;

namespace {

// A file the system lists as hidden: a leading dot on POSIX, the hidden
// attribute on Windows.
std::string MakeHidden(const TempDir& dir)
{
#ifdef _WIN32
    // The file has to exist before its attribute can be set. Its name has no dot, so only the
    // attribute can make it hidden here.
    WriteBytes(dir / "secret", "x");
    ::SetFileAttributesW(fs::u8path(dir / "secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
    return "secret";
#else
    WriteBytes(dir / ".secret", "x");
    return ".secret";
#endif
}

} // namespace

TEST(ListFolderEntries, TellsWhatEachEntryIsInNameOrder)
{
    TempDir dir;
    // Made before a-folder, so a list in order of creation would not pass.
    WriteBytes(dir / "b-file", "x");
    fs::create_directory(fs::u8path(dir / "a-folder"));
    const std::string hidden = MakeHidden(dir);

    std::vector<platform::FolderEntry> entries = platform::ListFolderEntries(dir.Path());
    // Three entries and no more: "." and "..", which reading a POSIX directory also yields, must
    // be left out.
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : entries)
        names.push_back(entry.name);
    // The hidden name sorts first as ".secret" but last as "secret", so the expected order is
    // worked out and not written down.
    std::vector<std::string> sorted = {"a-folder", "b-file", hidden};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    for (const platform::FolderEntry& entry : entries) {
        if (entry.name == "a-folder") {
            EXPECT_EQ(entry.kind, platform::FileKind::Directory);
            EXPECT_FALSE(entry.hidden);
        } else if (entry.name == "b-file") {
            EXPECT_EQ(entry.kind, platform::FileKind::Regular);
            EXPECT_FALSE(entry.hidden);
        } else {
            EXPECT_TRUE(entry.hidden) << entry.name;
        }
    }
    // A folder that does not exist gives an empty list, the same as an empty folder, so a caller
    // cannot tell the two apart by the result.
    EXPECT_TRUE(platform::ListFolderEntries(dir / "nowhere").empty());
}

#ifndef _WIN32
// Left out on Windows, where making a symbolic link can need a special privilege.
TEST(ListFolderEntries, ReportsALinkAsALink)
{
    TempDir dir;
    WriteBytes(dir / "target", "x");
    fs::create_symlink(fs::u8path(dir / "target"), fs::u8path(dir / "link"));
    const std::vector<platform::FolderEntry> entries = platform::ListFolderEntries(dir.Path());
    ASSERT_EQ(entries.size(), 2u);
    // "link" sorts before "target", which is why the first entry is the one to look at.
    EXPECT_EQ(entries[0].name, "link");
    EXPECT_EQ(entries[0].kind, platform::FileKind::Link);
}
#endif

TEST(IsSameFile, OneFileUnderTwoNamesButNotTwoEqualFiles)
{
    TempDir dir;
    WriteBytes(dir / "one", "same bytes");
    // Equal bytes in a file of its own, so that comparing contents would give the wrong answer
    // below.
    WriteBytes(dir / "copy", "same bytes");
    // A hard link is a second name for the same file, with no link entry in between that could be
    // followed.
    fs::create_hard_link(fs::u8path(dir / "one"), fs::u8path(dir / "link"));
    EXPECT_TRUE(platform::IsSameFile(dir / "one", dir / "one"));
    EXPECT_TRUE(platform::IsSameFile(dir / "one", dir / "link"));
    EXPECT_FALSE(platform::IsSameFile(dir / "one", dir / "copy"));
    // One missing side is enough for a no. It is not reported as an error of its own.
    EXPECT_FALSE(platform::IsSameFile(dir / "one", dir / "nowhere"));
    EXPECT_FALSE(platform::IsSameFile(dir.Path(), dir.Path())); // a folder is no file
}

// One row of the table below: two contents, how many bytes to leave out at the start of each, and
// whether the rests must agree.
struct SkipCase
{
    // Also the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    const char* first;
    const char* second;
    // Each file has its own count, because two heads can differ in length before the same data.
    std::uint64_t skipFirst;
    std::uint64_t skipSecond;
    bool same;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of SkipCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.label;
}

// Adds nothing to a plain test and only fixes the type of the parameter.
class SameFileContentsAfter : public ::testing::TestWithParam<SkipCase>
{};

TEST_P(SameFileContentsAfter, ComparesWhatFollowsTheSkippedBytes)
{
    const SkipCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "a", c.first);
    WriteBytes(dir / "b", c.second);
    EXPECT_EQ(platform::SameFileContents(dir / "a", dir / "b", c.skipFirst, c.skipSecond), c.same);
}

// "HEAD-1:" has 7 bytes and "HEADER-22:" has 10, so both sides of that case leave "data". The last
// two cases mark the border: skipping exactly 2 of 2 and 3 of 3 bytes leaves two empty rests,
// which agree, while skipping 9 of 5 goes past the end and is a no, even for equal files.
INSTANTIATE_TEST_SUITE_P(Cases, SameFileContentsAfter,
                         ::testing::Values(SkipCase{"WholeFilesEqual", "abcdef", "abcdef", 0, 0, true},
                                           SkipCase{"OtherHeadsSameRest", "HEAD-1:data", "HEADER-22:data", 7, 10, true},
                                           SkipCase{"SameHeadsOtherRest", "HEAD:data", "HEAD:dats", 5, 5, false},
                                           SkipCase{"RestsOfOtherLengths", "H:data", "H:data+", 2, 2, false},
                                           SkipCase{"SkipBeyondTheEnd", "short", "short", 9, 9, false},
                                           SkipCase{"NothingLeftOnEitherSide", "ab", "abc", 2, 3, true}),
                         [](const ::testing::TestParamInfo<SkipCase>& param) { return param.param.label; });
