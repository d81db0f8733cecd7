// SPDX-License-Identifier: BSD-3-Clause
// What the destination's file system allows, asked before a run writes.
#include "fixtures/FileChecks.h"
#include "fixtures/FixtureBuilder.h"
#include "platform/FileSystemInfo.h"
#include "FuseFat.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using fixtures::TempDir;
using fixtures::WriteBytes;

TEST(NameLimit, IsTheFileSystemsInBytesAlsoForAFolderNotMadeYet)
{
    TempDir dir;
    // The expected limit is asked of the system for the same folder, so the test does not depend
    // on one fixed number.
    const long nameMax = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for an error or for no limit, which the cast below would turn into a huge
    // size.
    ASSERT_GT(nameMax, 0);
    // None of the "not" folders exists, so their answer has to come from the nearest folder that
    // does, here the temporary one. The trailing slash adds an empty last part that the search
    // must get past.
    for (const std::string& folder : {dir.Path(), dir / "not/made/yet", dir / "not/made/yet/"}) {
        SCOPED_TRACE(folder);
        const platform::NameLimit limit = platform::GetNameLimit(folder);
        EXPECT_EQ(limit.maxLength, static_cast<std::size_t>(nameMax));
        // The unit matters for names beyond ASCII: with a limit of 255 bytes, only 127 letters of
        // two bytes each fit.
        EXPECT_EQ(limit.unit, platform::NameUnit::Bytes);
    }
    // A relative folder is asked for through the current one.
    EXPECT_EQ(platform::GetNameLimit("not-made-yet").maxLength, platform::GetNameLimit(".").maxLength);
}

// The temporary folder lies on ext4, XFS, Btrfs or tmpfs, none of which
// folds case unless a folder asks for it.
TEST(LetterCase, MattersOnLinuxFileSystemsAlsoForAFolderNotMadeYet)
{
    TempDir dir;
    for (const std::string& folder : {dir.Path(), dir / "not/made/yet", dir / "not/made/yet/"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(platform::IgnoresLetterCase(folder));
    }
}

TEST_F(FuseFat, IgnoresLetterCaseAlsoForAFolderNotMadeYet)
{
    WriteBytes(Stick("T1"), "x");
    // Checks the ground for the rest: the file written as T1 must be found as t1, or the
    // expectations below would not describe this mount.
    ASSERT_TRUE(fixtures::Exists(Stick("t1"))) << "this FAT driver tells case apart";
    EXPECT_TRUE(platform::IgnoresLetterCase(Stick()));
    EXPECT_TRUE(platform::IgnoresLetterCase(Stick("not/made/yet")));
    // This path lies in the folder that holds the mount point, so the answer must change with the
    // file system and not be one for the whole machine.
    EXPECT_FALSE(platform::IgnoresLetterCase(Disk("not-on-the-stick")));
}

TEST(FreeSpace, IsWhatThisUserMayFillInWholeBlocks)
{
    TempDir dir;
    platform::FreeSpace space;
    ASSERT_TRUE(platform::QueryFreeSpace(dir.Path(), space));
    struct statvfs info
    {};
    ASSERT_EQ(::statvfs(dir.Path().c_str(), &info), 0);
    // f_bavail counts in units of f_frsize, so this is the size to multiply by. f_bavail also
    // leaves out blocks reserved for root, which f_bfree would include.
    EXPECT_EQ(space.blockBytes, info.f_frsize);
    // Others write meanwhile: the same to within a few MiB.
    const double expected = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
    // The tolerance is 64 MiB either way, as the two queries are made one after the other.
    EXPECT_NEAR(static_cast<double>(space.availableBytes), expected, 64.0 * 1024 * 1024);
    // A missing folder fails here, unlike in the name limit and letter case queries, which go on
    // to a parent.
    EXPECT_FALSE(platform::QueryFreeSpace(dir / "missing", space));
}

TEST(WritableFolder, OnlyAnExistingFolderThisUserMayWriteTo)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    EXPECT_TRUE(platform::IsWritableFolder(dir.Path()));
    EXPECT_FALSE(platform::IsWritableFolder(dir / "file"));
    EXPECT_FALSE(platform::IsWritableFolder(dir / "missing"));
    // Without write permission, for anybody but root.
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0555), 0);
    // Root passes the permission check in spite of mode 0555, so the expected answer depends on
    // who runs the test.
    EXPECT_EQ(platform::IsWritableFolder(dir / "locked"), ::geteuid() == 0);
}

// A file system mounted read-only refuses everybody, root too.
TEST(WritableFolder, NotOnAReadOnlyFileSystem)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0755), 0);
    if (::mount("tmpfs", (dir / "ro").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root with CAP_SYS_ADMIN)";
    // A plain expectation, so that a failure still reaches the umount. A folder with something
    // mounted on it cannot be removed with the temporary one.
    EXPECT_FALSE(platform::IsWritableFolder(dir / "ro"));
    ::umount((dir / "ro").c_str());
}

TEST(SameFileSystem, ByDeviceWhateverThePath)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "a").c_str(), 0755), 0);
    EXPECT_TRUE(platform::OnSameFileSystem(dir.Path(), dir / "a"));
    // The same folder under another spelling, so comparing the paths as text would not do.
    EXPECT_TRUE(platform::OnSameFileSystem(dir / "a/..", dir.Path()));
    EXPECT_FALSE(platform::OnSameFileSystem(dir.Path(), "/proc"));
    // A missing path is on no file system, so the answer is no and not that of its parent.
    EXPECT_FALSE(platform::OnSameFileSystem(dir.Path(), dir / "missing"));
}

TEST(FileSize, OfRegularFilesOnly)
{
    TempDir dir;
    // 12345 is no multiple of a block, so the space taken on disk would not pass for the length.
    WriteBytes(dir / "file", std::string(12345, 'x'));
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    std::uint64_t size = 0;
    ASSERT_TRUE(platform::GetFileSize(dir / "file", size));
    EXPECT_EQ(size, 12345u);
    // The link leads to a regular file, yet it is refused: its target's size must not be reported
    // under its name.
    EXPECT_FALSE(platform::GetFileSize(dir / "link", size));
    EXPECT_FALSE(platform::GetFileSize(dir.Path(), size));
    EXPECT_FALSE(platform::GetFileSize(dir / "missing", size));
}
