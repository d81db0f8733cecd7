// SPDX-License-Identifier: BSD-3-Clause
// What a Windows volume allows, asked before a run writes: names counted in
// UTF-16 units, free space, writing, the volume a path lies on.
#include "WindowsTestSupport.h"

#include "fixtures/FixtureBuilder.h"
#include "platform/FileSystemInfo.h"

#include <gtest/gtest.h>

using fixtures::TempDir;

// The expected limit is asked of Win32 itself, so it fits whatever file system holds the temporary
// folder instead of a fixed 255.
TEST(Win32NameLimit, IsTheVolumesInUtf16UnitsAlsoForAFolderNotMadeYet)
{
    TempDir dir;
    DWORD maxComponent = 0;
    wchar_t root[MAX_PATH + 1] = {};
    // The root comes first because GetVolumeInformationW takes the root of a volume, not any
    // folder on it.
    ASSERT_TRUE(::GetVolumePathNameW(wintest::LongPath(dir.Path()).c_str(), root, MAX_PATH));
    ASSERT_TRUE(::GetVolumeInformationW(root, nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0));
    // Only the first folder exists; the other two must still give their volume's limit, with
    // either separator and with a trailing one.
    for (const std::string& folder : {dir.Path(), dir / "not/made/yet", dir / "not\\made\\yet\\"}) {
        SCOPED_TRACE(folder);
        const platform::NameLimit limit = platform::GetNameLimit(folder);
        EXPECT_EQ(limit.maxLength, maxComponent);
        EXPECT_EQ(limit.unit, platform::NameUnit::Utf16Units);
    }
}

TEST(Win32LetterCase, IsIgnoredAlsoForAFolderNotMadeYet)
{
    TempDir dir;
    EXPECT_TRUE(platform::IgnoresLetterCase(dir.Path()));
    EXPECT_TRUE(platform::IgnoresLetterCase(dir / "not/made/yet"));
}

TEST(Win32FreeSpace, IsKnownForAFolderAndNotForAMissingOne)
{
    TempDir dir;
    platform::FreeSpace space;
    ASSERT_TRUE(platform::QueryFreeSpace(dir.Path(), space));
    EXPECT_GT(space.availableBytes, 0u);
    EXPECT_GE(space.blockBytes, 1u);
    // Unlike the name limit and letter case, free space is not answered for a folder that does not
    // exist.
    EXPECT_FALSE(platform::QueryFreeSpace(dir / "missing", space));
}

// Writing is tried with a file that is gone again at once.
TEST(Win32WritableFolder, OnlyAnExistingFolderAndNothingIsLeft)
{
    TempDir dir;
    fixtures::WriteBytes(dir / "file", "x");
    EXPECT_TRUE(platform::IsWritableFolder(dir.Path()));
    EXPECT_FALSE(platform::IsWritableFolder(dir / "file"));
    EXPECT_FALSE(platform::IsWritableFolder(dir / "missing"));
    // Checked after all three calls, so a leftover trial file or a "missing" folder made on the
    // way would show up beside "file".
    EXPECT_EQ(fixtures::ListTree(dir.Path()), std::vector<std::string>{"file"});
}

TEST(Win32SameFileSystem, ByVolumeWhateverThePath)
{
    TempDir dir;
    ASSERT_TRUE(wintest::CreateFolder(dir / "a"));
    EXPECT_TRUE(platform::OnSameFileSystem(dir.Path(), dir / "a"));
    // Only "a" was created: "A" is found by ignoring letter case, and "a/.." leads back to the
    // temporary folder.
    EXPECT_TRUE(platform::OnSameFileSystem(dir / "A", dir / "a/.."));
    // False although the parent lies on the same volume: both paths must exist.
    EXPECT_FALSE(platform::OnSameFileSystem(dir.Path(), dir / "missing"));
}

TEST(Win32FileSize, OfFilesOnly)
{
    TempDir dir;
    fixtures::WriteBytes(dir / "file", std::string(12345, 'x'));
    std::uint64_t size = 0;
    ASSERT_TRUE(platform::GetFileSize(dir / "file", size));
    EXPECT_EQ(size, 12345u);
    EXPECT_FALSE(platform::GetFileSize(dir.Path(), size));
    EXPECT_FALSE(platform::GetFileSize(dir / "missing", size));
}
