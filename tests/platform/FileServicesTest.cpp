// SPDX-License-Identifier: BSD-3-Clause
// The file operations on POSIX: the contracts the run relies on, with what
// only POSIX has (modes, nanosecond times, links, other file systems).
#include "fixtures/FileChecks.h"
#include "fixtures/FixtureBuilder.h"
#include "platform/DurableTransfers.h"
#include "platform/FileServices.h"
#include "FuseFat.h"
#include "TransferNow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/time.h>

using fixtures::Exists;
using fixtures::ListTree;
using fixtures::Mode;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using transfertest::CopyNow;
using transfertest::MoveNow;

namespace {

// Builds test data from the index alone, so a second call with the same size gives the same bytes.
// The i / 977 term shifts the sequence by one every 977 bytes: at i = 977 the byte is 244, not the
// 243 the product alone would give. Without it the data would repeat every 256 bytes, and a copy
// that swapped or repeated a 4096-byte block would look right.
std::string Pattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return data;
}

// Sets the access time along with the modification time. Call it after the last write to the file,
// since a write moves the time to now. The assertion ends only this helper, so the calling test
// records the failure but runs on.
void SetMtime(const std::string& path, time_t seconds, long nanoseconds)
{
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Reads the time of the entry itself, so a link reports its own. The struct starts zeroed, so a
// path that cannot be read shows as second 0, which no test here expects.
struct timespec Mtime(const std::string& path)
{
    struct stat st
    {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

// The text the run shows as the reason of a failure with this error.
std::string ReasonOf(int error)
{
    // The text is asked of the system at run time, because its wording differs between C libraries
    // and languages.
    return std::strerror(error);
}

} // namespace

// /dev/shm is a tmpfs, another file system than the temporary folder's on
// most machines: the move becomes a copy, then the source goes.
TEST(Transfer, MoveAcrossFileSystemsKeepsDataModeAndTimeAndNeverReplaces)
{
    TempDir dir;
    struct statfs here
    {};
    struct statfs shm
    {};
    // The types of the file systems are compared, not the devices. A temporary folder on another
    // tmpfs therefore skips as well, and so does a /dev/shm that is absent or not writable.
    if (::statfs("/dev/shm", &shm) != 0 || ::statfs(dir.Path().c_str(), &here) != 0 ||
        ::access("/dev/shm", W_OK) != 0 || here.f_type == shm.f_type)
        GTEST_SKIP() << "no second file system to move across";
    // TempDir does not cover this folder, so the test removes it by hand below. The process id
    // keeps runs at the same time apart, and the mkdir must succeed, which proves the folder is
    // new.
    const std::string shmDir = "/dev/shm/vantrel-move-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(shmDir.c_str(), 0700), 0);
    const std::string data = Pattern(300000);
    WriteBytes(shmDir + "/img", data);
    ASSERT_EQ(::chmod((shmDir + "/img").c_str(), 0640), 0);
    SetMtime(shmDir + "/img", 946684800, 123456789);

    WriteBytes(dir / "taken", "keep");
    // A refused move has to leave both sides alone: the taken file keeps its bytes and the source
    // still exists, ready for the second move.
    EXPECT_FALSE(MoveNow(shmDir + "/img", dir / "taken"));
    EXPECT_EQ(ReadBytes(dir / "taken"), "keep");
    EXPECT_TRUE(Exists(shmDir + "/img"));

    EXPECT_TRUE(MoveNow(shmDir + "/img", dir / "moved"));
    // Noted before the cleanup, which unlinks the source in any case so that the folder can be
    // removed. Asked afterwards, the answer would be yes even if the move had left its source
    // behind.
    const bool sourceGone = !Exists(shmDir + "/img");
    ::unlink((shmDir + "/img").c_str());
    ::rmdir(shmDir.c_str());
    EXPECT_TRUE(sourceGone);
    EXPECT_EQ(ReadBytes(dir / "moved"), data);
    EXPECT_EQ(Mode(dir / "moved"), 0640u);
    // Only whole seconds are compared here, as the receiving file system may store times more
    // coarsely than the source.
    EXPECT_EQ(Mtime(dir / "moved").tv_sec, 946684800);
    // The full listing also shows that the refused move and the copy behind the second one left no
    // temporary file.
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"moved", "taken"}));
}

TEST(Transfer, CopyKeepsDataModeAndModificationTime)
{
    TempDir dir;
    // That is 3145745 bytes. The odd 17 at the end make the last piece a short one for any even
    // block size, so a copy that handles only full blocks fails.
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    WriteBytes(dir / "src", data);
    // An unusual mode on purpose: with the common umask of 022 a new file gets 0644, so 0604
    // appears at the destination only if the mode was carried over.
    ASSERT_EQ(::chmod((dir / "src").c_str(), 0604), 0);
    SetMtime(dir / "src", 946684800, 500000000);
    ASSERT_TRUE(CopyNow(dir / "src", dir / "dst"));
    EXPECT_EQ(ReadBytes(dir / "dst"), data);
    EXPECT_EQ(Mode(dir / "dst"), 0604u);
    EXPECT_EQ(Mtime(dir / "dst").tv_sec, 946684800);
    // Half a second tells a full copy of the time from one cut to whole seconds, which would give
    // 0 here.
    EXPECT_EQ(Mtime(dir / "dst").tv_nsec, 500000000);
    EXPECT_EQ(ReadBytes(dir / "src"), data);
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"dst", "src"}));
}

// A write that fails half-way (here: a file size limit, as a full disk would)
// leaves no partial file under the destination name and nothing hidden.
TEST(Transfer, CopyFailingHalfWayLeavesNothing)
{
    TempDir dir;
    // Written before the fork, so the size limit does not touch the source.
    WriteBytes(dir / "src/big", Pattern(3 * 1024 * 1024));
    ASSERT_EQ(::mkdir((dir / "dst").c_str(), 0755), 0);
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privilege. A child takes it, so the later tests can still write large files.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Going over the limit raises this signal, which ends the process by default. Ignored, it
        // lets the write fail with an error the copy can handle. Otherwise the child would die by
        // signal and the WIFEXITED check below would fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // With 1 MiB allowed for a 3 MiB file, the copy has written data before it fails. The
        // child then reports 0 for the expected failure and 1 for a copy that succeeded. It leaves
        // through _exit, so its own copy of the TempDir object is not destroyed while the parent
        // still needs the folder.
        const struct rlimit limit = {1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(CopyNow(dir / "src/big", dir / "dst/big") ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy should have failed";
    // Looked at only after waitpid, when the child has ended and can no longer change the folder.
    EXPECT_TRUE(ListTree(dir / "dst").empty());
}

TEST_F(FuseFat, CopyArrivesWholeAndNeverReplaces)
{
    const std::string data = Pattern(300000);
    WriteBytes(Disk("img"), data);
    // An even second without a fraction, because FAT keeps modification times in steps of two
    // seconds and could not return a finer one.
    SetMtime(Disk("img"), 946684800, 0);
    WriteBytes(Stick("TAKEN.IMA"), "keep");

    ASSERT_TRUE(CopyNow(Disk("img"), Stick("NEW.IMA"))) << platform::LastErrorText();
    EXPECT_EQ(ReadBytes(Stick("NEW.IMA")), data);
    EXPECT_EQ(Mtime(Stick("NEW.IMA")).tv_sec, 946684800);

    EXPECT_FALSE(CopyNow(Disk("img"), Stick("TAKEN.IMA")));
    // The error text is compared right after the failed call, before the reads below can set
    // another error.
    EXPECT_EQ(platform::LastErrorText(), ReasonOf(EEXIST));
    EXPECT_EQ(ReadBytes(Stick("TAKEN.IMA")), "keep");
    EXPECT_EQ(ListTree(Stick()), (std::vector<std::string>{"NEW.IMA", "TAKEN.IMA"}));
}

TEST_F(FuseFat, MovesWithinAndOntoTheStickNeverReplace)
{
    WriteBytes(Stick("A.IMA"), "A");
    SetMtime(Stick("A.IMA"), 946684800, 0);
    WriteBytes(Stick("TAKEN.IMA"), "keep");
    const std::string data = Pattern(300000);
    WriteBytes(Disk("img"), data);
    // The two sources get different times, so the checks below can tell that each moved file
    // brought its own.
    SetMtime(Disk("img"), 978307200, 0);

    // Two ways to move meet the same taken name: this one stays on the stick, the next comes from
    // another file system and needs a copy. Both must fail with the same error.
    EXPECT_FALSE(MoveNow(Stick("A.IMA"), Stick("TAKEN.IMA")));
    EXPECT_EQ(platform::LastErrorText(), ReasonOf(EEXIST));
    EXPECT_FALSE(MoveNow(Disk("img"), Stick("TAKEN.IMA")));
    EXPECT_EQ(platform::LastErrorText(), ReasonOf(EEXIST));
    EXPECT_EQ(ReadBytes(Stick("TAKEN.IMA")), "keep");

    EXPECT_TRUE(MoveNow(Stick("A.IMA"), Stick("B.IMA"))) << platform::LastErrorText();
    EXPECT_TRUE(MoveNow(Disk("img"), Stick("C.IMA"))) << platform::LastErrorText();
    EXPECT_FALSE(Exists(Disk("img")));
    EXPECT_EQ(ReadBytes(Stick("B.IMA")), "A");
    EXPECT_EQ(ReadBytes(Stick("C.IMA")), data);
    EXPECT_EQ(Mtime(Stick("B.IMA")).tv_sec, 946684800);
    EXPECT_EQ(Mtime(Stick("C.IMA")).tv_sec, 978307200);
    EXPECT_EQ(ListTree(Stick()), (std::vector<std::string>{"B.IMA", "C.IMA", "TAKEN.IMA"}));
}

// No unnamed files on the stick: grouped copies wait under hidden names,
// and get their final names (reserved, then filled by rename) only when
// committed.
TEST_F(FuseFat, GroupedCopiesWaitHiddenAndAreNamedWhenCommitted)
{
    const std::string data = Pattern(300000);
    WriteBytes(Disk("img"), data);
    WriteBytes(Disk("small"), "small image");
    WriteBytes(Stick("TAKEN.IMA"), "keep");
    platform::DurableTransfers transfers(Stick());
    ASSERT_TRUE(transfers.Copy(Disk("img"), Stick("A.IMA"), 0)) << platform::LastErrorText();
    ASSERT_TRUE(transfers.Copy(Disk("small"), Stick("B.IMA"), 1)) << platform::LastErrorText();
    // A taken name is refused at the copy already, not first at the commit. The two copies before
    // it stay valid and are committed below.
    EXPECT_FALSE(transfers.Copy(Disk("small"), Stick("TAKEN.IMA"), 2));
    // Three entries are the kept file and the two waiting copies. A fourth would be a leftover of
    // the refused one.
    const std::vector<std::string> waiting = ListTree(Stick());
    EXPECT_EQ(waiting.size(), 3u);
    for (const std::string& name : waiting)
        EXPECT_TRUE(name == "TAKEN.IMA" || name[0] == '.') << name;

    // The final names exist only after this call, so the reads below have to follow it.
    ASSERT_TRUE(transfers.Commit()) << platform::LastErrorText();
    EXPECT_TRUE(transfers.Flush());
    EXPECT_EQ(ReadBytes(Stick("A.IMA")), data);
    EXPECT_EQ(ReadBytes(Stick("B.IMA")), "small image");
    EXPECT_EQ(ReadBytes(Stick("TAKEN.IMA")), "keep");
    // Exactly three names: the hidden ones must have become the final ones, not stayed beside
    // them.
    EXPECT_EQ(ListTree(Stick()), (std::vector<std::string>{"A.IMA", "B.IMA", "TAKEN.IMA"}));
}

// Attributes as a table: each entry, what it is, and whether it is read-only.
TEST(EntryAttributes, ReportWhatTheRunNeeds)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    WriteBytes(dir / "readonly", "x");
    // The entry must count as read-only for root too, whom this mode does not keep from writing,
    // so a check of the user's own access would not do.
    ASSERT_EQ(::chmod((dir / "readonly").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("folder", (dir / "dirlink").c_str()), 0);
    // symlink does not look at its target, so a link to nothing can be made like any other.
    ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);

    EXPECT_FALSE(platform::GetEntryAttributes(dir / "missing"));
    const struct
    {
        const char* name;
        bool folder;
        bool readOnly;
    } cases[] = {
        {"file", false, false},
        {"readonly", false, true},
        {"folder", true, false},
        // A link is never followed: a link to a folder is a file, a dangling one exists.
        {"dirlink", false, false},
        {"dangling", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attributes = platform::GetEntryAttributes(dir / c.name);
        // Stops the test at an empty result, which the next two lines would otherwise dereference.
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->folder, c.folder);
        EXPECT_EQ(attributes->readOnly, c.readOnly);
    }
}

TEST(EntryAttributes, SettingAndClearingReadOnly)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    // Starts with write permission for all, so the round trip shows its rule: setting takes away
    // every write bit, 0666 to 0444, and clearing gives back the owner's alone, 0444 to 0644. The
    // first mode is not restored.
    ASSERT_EQ(::chmod((dir / "file").c_str(), 0666), 0);
    EXPECT_TRUE(platform::SetReadOnly(dir / "file", true));
    EXPECT_EQ(Mode(dir / "file"), 0444u);
    EXPECT_TRUE(platform::GetEntryAttributes(dir / "file")->readOnly);
    EXPECT_TRUE(platform::SetReadOnly(dir / "file", false));
    EXPECT_EQ(Mode(dir / "file"), 0644u);
    EXPECT_FALSE(platform::GetEntryAttributes(dir / "file")->readOnly);
    EXPECT_FALSE(platform::SetReadOnly(dir / "missing", false));
}

TEST(RemoveFileAndFolder, OnlyWhatTheyAreFor)
{
    TempDir dir;
    WriteBytes(dir / "full/file", "x");
    ASSERT_EQ(::mkdir((dir / "empty").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("full", (dir / "link").c_str()), 0);

    // The refusals come first, while everything is still there: a folder with contents, a folder
    // taken for a file, and a link to a folder taken for a folder.
    EXPECT_FALSE(platform::RemoveFolder(dir / "full"));
    EXPECT_FALSE(platform::RemoveFile(dir / "full"));
    EXPECT_FALSE(platform::RemoveFolder(dir / "link"));
    EXPECT_TRUE(platform::RemoveFile(dir / "link")); // the link goes, not what it points to
    EXPECT_TRUE(platform::RemoveFolder(dir / "empty"));
    EXPECT_FALSE(platform::RemoveFile(dir / "missing"));
    // This succeeds only if removing the link left its target alone. It also has to come before
    // the next line, which needs the folder empty.
    EXPECT_TRUE(platform::RemoveFile(dir / "full/file"));
    EXPECT_TRUE(platform::RemoveFolder(dir / "full"));
    EXPECT_TRUE(ListTree(dir.Path()).empty());
}

TEST(ReadFileStart, ABufferUsedAgainHoldsOnlyTheNewFilesBytes)
{
    // The header reader keeps one buffer per thread for every head it reads.
    TempDir dir;
    const std::string pattern = Pattern(40000);
    WriteBytes(dir / "long", pattern);
    WriteBytes(dir / "short", "abc");
    std::string bytes;
    // The file is longer than the limit, so the read stops at 16384 of its 40000 bytes.
    ASSERT_TRUE(platform::ReadFileStart(dir / "long", 16384, bytes));
    EXPECT_EQ(bytes, pattern.substr(0, 16384));
    // A file shorter than the limit is no failure. If the buffer were not cut to 3 bytes, 16381
    // bytes of the long file would follow the "abc".
    ASSERT_TRUE(platform::ReadFileStart(dir / "short", 16384, bytes));
    EXPECT_EQ(bytes, "abc");
    ASSERT_TRUE(platform::ReadFileStart(dir / "long", 16384, bytes));
    EXPECT_EQ(bytes, pattern.substr(0, 16384));
    // A failed read must empty the buffer too, or the head of the previous file could pass for
    // this one's.
    EXPECT_FALSE(platform::ReadFileStart(dir / "missing", 16384, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(HintWillCopy, NeverWaitsOnAPipeAndLeavesEveryFileAsItWas)
{
    // A pipe put where an image was would block an ordinary open for ever.
    TempDir dir;
    WriteBytes(dir / "image", Pattern(300000));
    // Nothing ever opens the pipe for writing, so a hint that waited would hang the test here
    // instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("image", (dir / "link").c_str()), 0);
    // The hint gives no result to check. The test is that each call returns, also for a link and
    // for a name that does not exist.
    for (const char* name : {"image", "pipe", "link", "missing"})
        platform::HintWillCopy(dir / name);
    EXPECT_EQ(ReadBytes(dir / "image"), Pattern(300000));
    // Without "missing" in the list, the hint has created nothing either.
    EXPECT_EQ(platform::ListFolder(dir.Path()), (std::vector<std::string>{"image", "link", "pipe"}));
}
