// SPDX-License-Identifier: BSD-3-Clause
// Group commit: copies wait unnamed until one flush has made their group
// durable, and only then get their names, in order, never replacing one.
#include "fixtures/FaultShimChild.h"
#include "fixtures/FileChecks.h"
#include "fixtures/FixtureBuilder.h"
#include "platform/DurableTransfers.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using fixtures::Exists;
using fixtures::ListTree;
using fixtures::Mode;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

namespace {

// The files this process holds open in `folder`, named or not.
int OpenFilesIn(const std::string& folder)
{
    int count = 0;
    // Each entry is a link to what the descriptor has open. For a file without a name Linux still
    // gives a path under its folder, which is how waiting copies are counted.
    for (const std::string& fd : platform::ListFolder("/proc/self/fd")) {
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + fd;
        // readlink adds no terminator: the zeroed array and the byte held back supply it. The
        // slash in the prefix leaves out a descriptor on the folder itself.
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
            std::strncmp(target, (folder + "/").c_str(), folder.size() + 1) == 0)
            ++count;
    }
    return count;
}

std::string ImageBytes(int index)
{
    // Text and length both depend on the index, so swapped or cut copies show: index 0 gives 7 +
    // 1000 = 1007 bytes, index 1 gives 7 + 1037 = 1044.
    return "image " + std::to_string(index) + std::string(static_cast<std::size_t>(1000 + index * 37), 'x');
}

// Five source images in `dir`/src, and an empty `dir`/dst.
void MakeSources(const TempDir& dir, int count = 5)
{
    for (int i = 0; i < count; ++i)
        WriteBytes(dir / ("src/IM" + std::to_string(i)), ImageBytes(i));
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void.
    ASSERT_EQ(::mkdir((dir / "dst").c_str(), 0755), 0);
}

std::string Src(const TempDir& dir, int i)
{
    return dir / ("src/IM" + std::to_string(i));
}

std::string Dst(const TempDir& dir, int i)
{
    return dir / ("dst/N" + std::to_string(i));
}

std::vector<std::string> Names(int from, int to)
{
    // The range is half open: Names(0, 3) gives N0, N1 and N2.
    std::vector<std::string> names;
    for (int i = from; i < to; ++i)
        names.push_back("N" + std::to_string(i));
    return names;
}

// A folder on another file system than the temporary folder (a tmpfs), or
// "" when there is none.
std::string OtherFileSystemFolder(const TempDir& dir)
{
    struct statfs here
    {};
    struct statfs shm
    {};
    // File system types are compared, not mounts: when the temporary folder is itself on a tmpfs
    // there is no second file system to use, and the tests that need one are skipped.
    if (::statfs("/dev/shm", &shm) != 0 || ::statfs(dir.Path().c_str(), &here) != 0 ||
        ::access("/dev/shm", W_OK) != 0 || here.f_type == shm.f_type)
        return {};
    // An array, because mkdtemp writes the final name into it. The folder lies outside the
    // TempDir, so the caller has to empty and remove it.
    char folder[] = "/dev/shm/vantrel-group-XXXXXX";
    return ::mkdtemp(folder) ? folder : "";
}

} // namespace

TEST(DurableTransfers, CopiesWaitUnnamedAndOpenUntilCommitted)
{
    TempDir dir;
    MakeSources(dir, 3);
    // Only IM1 gets a mode and time of its own, to show that a copy carries them over.
    ASSERT_EQ(::chmod(Src(dir, 1).c_str(), 0640), 0);
    // The quarter second would be lost if only whole seconds were copied.
    const struct timespec times[2] = {{946684800, 250000000}, {946684800, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Src(dir, 1).c_str(), times, 0), 0);
    {
        platform::DurableTransfers transfers(dir / "dst");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(transfers.Copy(Src(dir, i), Dst(dir, i), static_cast<std::size_t>(i)))
                << platform::LastErrorText();
        EXPECT_TRUE(ListTree(dir / "dst").empty()); // no name yet, not even a hidden one
        // The copies exist only as open descriptors, one for each, until Commit names and closes
        // them.
        EXPECT_EQ(OpenFilesIn(dir / "dst"), 3);
        EXPECT_FALSE(transfers.GroupFull());

        ASSERT_TRUE(transfers.Commit()) << platform::LastErrorText();
        EXPECT_EQ(ListTree(dir / "dst"), Names(0, 3));
        EXPECT_EQ(OpenFilesIn(dir / "dst"), 0);
        EXPECT_TRUE(transfers.Flush());
    }
    // Read after the transfers object is gone: files that were committed outlive it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadBytes(Dst(dir, i)), ImageBytes(i));
    EXPECT_EQ(Mode(Dst(dir, 1)), 0640u);
    struct stat st
    {};
    ASSERT_EQ(::stat(Dst(dir, 1).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
    EXPECT_EQ(st.st_mtim.tv_nsec, 250000000);
    EXPECT_EQ(ListTree(dir / "src").size(), 3u); // copies leave their sources
}

// Another program takes a name after its copy was made: the group is named
// up to that copy, which and the later ones are dropped without a trace.
TEST(DurableTransfers, NameTakenWhenTheGroupIsNamedStopsThere)
{
    TempDir dir;
    MakeSources(dir);
    platform::DurableTransfers transfers(dir / "dst");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(transfers.Copy(Src(dir, i), Dst(dir, i), static_cast<std::size_t>(10 + i)));
    // The name was free when Copy checked it, so the clash can only come up in Commit.
    WriteBytes(Dst(dir, 2), "theirs");

    EXPECT_FALSE(transfers.Commit());
    // Items are the caller's own numbers, here 10 + i, so the copy for N2 is reported as 12.
    EXPECT_EQ(transfers.FailedItem(), 12u);
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
    // N0 and N1 are the group's, N2 is the other program's. N3 and N4 were free but are not used,
    // so that names are given without a gap in the order.
    EXPECT_EQ(ListTree(dir / "dst"), Names(0, 3));
    EXPECT_EQ(ReadBytes(Dst(dir, 0)), ImageBytes(0));
    EXPECT_EQ(ReadBytes(Dst(dir, 1)), ImageBytes(1));
    EXPECT_EQ(ReadBytes(Dst(dir, 2)), "theirs");
    EXPECT_EQ(OpenFilesIn(dir / "dst"), 0);
}

TEST(DurableTransfers, TwoCopiesForOneNameInAGroup)
{
    TempDir dir;
    MakeSources(dir, 2);
    platform::DurableTransfers transfers(dir / "dst");
    ASSERT_TRUE(transfers.Copy(Src(dir, 0), Dst(dir, 0), 0));
    // N0 is not on disk yet, so the refusal has to come from the names that wait in the group.
    EXPECT_FALSE(transfers.Copy(Src(dir, 1), Dst(dir, 0), 1));
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
    // The refused copy leaves no descriptor behind, and the first one still waits and can be
    // committed.
    EXPECT_EQ(OpenFilesIn(dir / "dst"), 1);
    ASSERT_TRUE(transfers.Commit());
    EXPECT_EQ(ReadBytes(Dst(dir, 0)), ImageBytes(0));
    EXPECT_EQ(ListTree(dir / "dst"), Names(0, 1));
}

TEST(DurableTransfers, CopyOntoAnExistingNameIsRefusedAtOnce)
{
    TempDir dir;
    MakeSources(dir, 1);
    WriteBytes(Dst(dir, 0), "theirs");
    platform::DurableTransfers transfers(dir / "dst");
    EXPECT_FALSE(transfers.Copy(Src(dir, 0), Dst(dir, 0), 0));
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
    EXPECT_EQ(OpenFilesIn(dir / "dst"), 0);
    // The refused copy never joined the group, and committing an empty group succeeds.
    EXPECT_TRUE(transfers.Commit());
    EXPECT_EQ(ReadBytes(Dst(dir, 0)), "theirs");
}

TEST(DurableTransfers, CopiesNeverCommittedLeaveNothing)
{
    TempDir dir;
    MakeSources(dir);
    {
        // The inner scope ends the object before the checks: its destructor has to drop the five
        // waiting copies.
        platform::DurableTransfers transfers(dir / "dst");
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(transfers.Copy(Src(dir, i), Dst(dir, i), static_cast<std::size_t>(i)));
    }
    EXPECT_TRUE(ListTree(dir / "dst").empty());
    EXPECT_EQ(OpenFilesIn(dir / "dst"), 0);
}

TEST(DurableTransfers, GroupIsFullAtSixtyFourCopies)
{
    TempDir dir;
    MakeSources(dir, 1);
    platform::DurableTransfers transfers(dir / "dst");
    for (int i = 0; i < 64; ++i) {
        // Asked before each copy, so the last answer of "not full" comes with 63 waiting; the 64th
        // copy fills the group and Commit empties it again.
        EXPECT_FALSE(transfers.GroupFull()) << i;
        ASSERT_TRUE(transfers.Copy(Src(dir, 0), Dst(dir, i), static_cast<std::size_t>(i)));
    }
    EXPECT_TRUE(transfers.GroupFull());
    ASSERT_TRUE(transfers.Commit());
    EXPECT_FALSE(transfers.GroupFull());
    EXPECT_EQ(ListTree(dir / "dst").size(), 64u);
}

TEST(DurableTransfers, MoveWithinTheFileSystemRenamesAtOnce)
{
    TempDir dir;
    MakeSources(dir, 3);
    platform::DurableTransfers transfers(dir / "dst");
    EXPECT_FALSE(transfers.MustCommitBeforeMove(Src(dir, 0))); // nothing waits
    // On one file system the move is a rename, visible without a Commit.
    ASSERT_TRUE(transfers.Move(Src(dir, 0), Dst(dir, 0), 0));
    EXPECT_FALSE(Exists(Src(dir, 0)));
    EXPECT_EQ(ReadBytes(Dst(dir, 0)), ImageBytes(0));

    // A copy waits: a rename would overtake it.
    ASSERT_TRUE(transfers.Copy(Src(dir, 1), Dst(dir, 1), 1));
    // N1 has no name yet, so moving IM2 now would make N2 appear first. The caller has to commit
    // before such a move.
    EXPECT_TRUE(transfers.MustCommitBeforeMove(Src(dir, 2)));
    ASSERT_TRUE(transfers.Commit());
    EXPECT_FALSE(transfers.MustCommitBeforeMove(Src(dir, 2)));

    WriteBytes(Dst(dir, 2), "theirs");
    // The rename must not replace a file either: it fails with EEXIST, and both the source and the
    // other program's file stay as they were.
    EXPECT_FALSE(transfers.Move(Src(dir, 2), Dst(dir, 2), 2));
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
    EXPECT_EQ(ReadBytes(Dst(dir, 2)), "theirs");
    EXPECT_TRUE(Exists(Src(dir, 2)));
    EXPECT_TRUE(transfers.Flush());
}

// Across file systems a move is a copy in the group: its source goes only
// after a flush that followed the copy's naming.
TEST(DurableTransfers, MoveAcrossFileSystemsRemovesTheSourceOnlyOnceItsNameIsDurable)
{
    TempDir dir;
    // Only dst is made here: the sources have to lie on the other file system, so MakeSources does
    // not serve.
    ASSERT_EQ(::mkdir((dir / "dst").c_str(), 0755), 0);
    const std::string other = OtherFileSystemFolder(dir);
    if (other.empty())
        GTEST_SKIP() << "no second file system to move across";
    const std::string source = other + "/IM0";
    const std::string second = other + "/IM1";
    WriteBytes(source, ImageBytes(0));
    WriteBytes(second, ImageBytes(1));
    // Both states are noted at their moments, since the cleanup below unlinks the source in any
    // case.
    bool sourceKeptUntilFlushed = false;
    bool sourceGone = false;
    {
        platform::DurableTransfers transfers(dir / "dst");
        ASSERT_TRUE(transfers.Move(source, Dst(dir, 0), 0)) << platform::LastErrorText();
        EXPECT_TRUE(ListTree(dir / "dst").empty());
        // Renames from there fail: the next move will be a copy too.
        EXPECT_FALSE(transfers.MustCommitBeforeMove(second));
        // Commit flushes the copied data and then gives the name, but the name itself is not yet
        // durable. A crash now could lose it, so the source still has to be there.
        ASSERT_TRUE(transfers.Commit());
        EXPECT_EQ(ReadBytes(Dst(dir, 0)), ImageBytes(0));
        sourceKeptUntilFlushed = Exists(source);
        // This flush covers the name as well, and only after it may the source go.
        ASSERT_TRUE(transfers.Flush());
        sourceGone = !Exists(source);
    }
    ::unlink(source.c_str());
    ::unlink(second.c_str());
    ::rmdir(other.c_str());
    EXPECT_TRUE(sourceKeptUntilFlushed);
    EXPECT_TRUE(sourceGone);
}

// A source changed after its copy was made is not the file that was copied:
// it stays.
TEST(DurableTransfers, MovedSourceChangedMeanwhileStays)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "dst").c_str(), 0755), 0);
    const std::string other = OtherFileSystemFolder(dir);
    if (other.empty())
        GTEST_SKIP() << "no second file system to move across";
    const std::string source = other + "/IM0";
    WriteBytes(source, ImageBytes(0));
    std::string left;
    {
        platform::DurableTransfers transfers(dir / "dst");
        ASSERT_TRUE(transfers.Move(source, Dst(dir, 0), 0));
        // The rewrite falls between the copy and the removal of the source, and changes both
        // content and length. Removing the file now would lose bytes that exist nowhere else.
        WriteBytes(source, "rewritten meanwhile, longer than before or not: " + ImageBytes(3));
        ASSERT_TRUE(transfers.Commit());
        // Keeping a changed source does not count as a failure: Flush still returns true.
        ASSERT_TRUE(transfers.Flush());
        // Read before the cleanup unlinks it; an empty string stands for a source that was
        // removed.
        left = Exists(source) ? ReadBytes(source) : "";
    }
    ::unlink(source.c_str());
    ::rmdir(other.c_str());
    EXPECT_EQ(left, "rewritten meanwhile, longer than before or not: " + ImageBytes(3));
    // The destination holds the bytes from the time of the move, not the later ones.
    EXPECT_EQ(ReadBytes(Dst(dir, 0)), ImageBytes(0));
}

// A failing flush, made by the fault shim in a second run of this test.
namespace {

struct FlushFailureCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* label;
    bool hiddenTemporaries; // O_TMPFILE refused, as on file systems without unnamed files
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a case is printed as raw bytes, pointer included.
inline void PrintTo(const FlushFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

} // namespace

class FlushFailure : public ::testing::TestWithParam<FlushFailureCase>
{};

TEST_P(FlushFailure, NamesNoneOfTheGroupAndLeavesNothing)
{
    // The test runs twice: the first process only starts itself again under the shim and judges
    // the result, and the child goes on to the real checks below.
    if (!fixtures::InFaultShimChild()) {
        if (::access(VANTREL_FAULTSHIM, R_OK) != 0)
            GTEST_SKIP() << "the fault shim is not built: " << VANTREL_FAULTSHIM;
        TempDir logDir;
        // syncfs is the flush that Commit relies on, and its EIO has to reach the caller
        // unchanged.
        std::vector<std::string> faults = {"FAULTSHIM_OP=syncfs", "FAULTSHIM_ERRNO=EIO",
                                           "FAULTSHIM_LOG=" + (logDir / "faults")};
        // A second fault refuses O_TMPFILE, which forces the fallback to temporaries with hidden
        // names.
        if (GetParam().hiddenTemporaries)
            faults.insert(faults.end(), {"FAULTSHIM_OP_2=open", "FAULTSHIM_FLAGS_2=O_TMPFILE",
                                         "FAULTSHIM_ERRNO_2=EOPNOTSUPP", "FAULTSHIM_TIMES_2=0"});
        EXPECT_EQ(fixtures::RunUnderFaultShim(VANTREL_FAULTSHIM, faults), 0) << "the run under the fault shim failed";
        // The log shows that the fault really took place; an exit status of 0 alone would not.
        EXPECT_TRUE(Exists(logDir / "faults")) << "the fault was never injected";
        return;
    }

    TempDir dir;
    MakeSources(dir, 3);
    platform::DurableTransfers transfers(dir / "dst");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(transfers.Copy(Src(dir, i), Dst(dir, i), static_cast<std::size_t>(7 + i)));
    if (GetParam().hiddenTemporaries) {
        // Unlike unnamed files these are visible in the folder, so the failing Commit has to
        // unlink them and not just close them.
        EXPECT_EQ(ListTree(dir / "dst").size(), 3u); // waiting under hidden names
    }
    EXPECT_FALSE(transfers.Commit());
    // One flush covers the whole group, so its failure is reported for the first item, 7 of 7, 8
    // and 9.
    EXPECT_EQ(transfers.FailedItem(), 7u);
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EIO));
    // Data that may not have reached the disk gets no name, and the temporaries of either kind are
    // gone.
    EXPECT_TRUE(ListTree(dir / "dst").empty());
    EXPECT_EQ(OpenFilesIn(dir / "dst"), 0);
    // The failure stands: a later flush cannot confirm what came before.
    EXPECT_FALSE(transfers.Flush());
    EXPECT_EQ(ListTree(dir / "src").size(), 3u);
}

// The label replaces the index in the test's name, which then ends in "/UnnamedTemporaries" or
// "/HiddenTemporaries".
INSTANTIATE_TEST_SUITE_P(Cases, FlushFailure,
                         ::testing::Values(FlushFailureCase{"UnnamedTemporaries", false},
                                           FlushFailureCase{"HiddenTemporaries", true}),
                         [](const ::testing::TestParamInfo<FlushFailureCase>& param) { return param.param.label; });
