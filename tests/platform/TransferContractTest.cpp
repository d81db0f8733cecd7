// SPDX-License-Identifier: BSD-3-Clause
// What the run asks of a copy or a move, on every system, of exactly what
// the run uses (the durable transfers): it arrives whole under its name, or
// it fails, says why, and leaves the folder as it was (no partial file, no
// temporary, nothing replaced).
#include "TransferNow.h"

#include "fixtures/FixtureBuilder.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

namespace {

enum class Operation
{
    Copy,
    Move
};

struct TransferCase
{
    const char* label;
    Operation operation;
    std::string from; // relative to the test's folder
    std::string to;
    bool arrives;   // the transfer succeeds
    int posixError; // on failure, the reason shown on POSIX (errno); Windows' is only checked to be there
};

void PrintTo(const TransferCase& c, std::ostream* os)
{
    *os << c.label;
}

class TransferContract : public ::testing::TestWithParam<TransferCase>
{};

TEST_P(TransferContract, ArrivesWholeOrLeavesTheFolderAsItWas)
{
    const TransferCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "file", "data");
    WriteBytes(dir / "empty", "");
    WriteBytes(dir / "taken", "keep");
    WriteBytes(dir / "readonly", "keep too");
    ASSERT_TRUE(platform::SetReadOnly(dir / "readonly", true));
    std::filesystem::create_directory(std::filesystem::u8path(dir / "folder"));
#ifndef _WIN32
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
#endif
    const std::vector<std::string> before = ListTree(dir.Path());
    const std::string sourceBytes = c.arrives ? ReadBytes(dir / c.from) : std::string();

    const bool arrived = c.operation == Operation::Copy ? transfertest::CopyNow(dir / c.from, dir / c.to)
                                                        : transfertest::MoveNow(dir / c.from, dir / c.to);
    const std::string reason = platform::LastErrorText();

    ASSERT_EQ(arrived, c.arrives) << reason;
    EXPECT_EQ(ReadBytes(dir / "taken"), "keep");
    EXPECT_EQ(ReadBytes(dir / "readonly"), "keep too");
    if (!c.arrives) {
#ifdef _WIN32
        EXPECT_FALSE(reason.empty());
#else
        EXPECT_EQ(reason, std::strerror(c.posixError));
#endif
        EXPECT_EQ(ListTree(dir.Path()), before);
        return;
    }
    EXPECT_EQ(ReadBytes(dir / c.to), sourceBytes);
    std::vector<std::string> expected = before;
    expected.push_back(c.to);
    if (c.operation == Operation::Move)
        expected.erase(std::find(expected.begin(), expected.end(), c.from));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListTree(dir.Path()), expected);
}

std::vector<TransferCase> Cases()
{
    std::vector<TransferCase> cases = {
        {"Copy", Operation::Copy, "file", "new", true, 0},
        {"CopyOfAnEmptyFile", Operation::Copy, "empty", "new", true, 0},
        {"CopyOntoAFile", Operation::Copy, "file", "taken", false, EEXIST},
        {"CopyOntoAReadOnlyFile", Operation::Copy, "file", "readonly", false, EEXIST},
        {"CopyOntoAFolder", Operation::Copy, "file", "folder", false, EEXIST},
        {"CopyOfNothing", Operation::Copy, "missing", "new", false, ENOENT},
        {"CopyOfAFolder", Operation::Copy, "folder", "new", false, EISDIR},
        {"CopyIntoNoFolder", Operation::Copy, "file", "nowhere/new", false, ENOENT},
        {"Move", Operation::Move, "file", "new", true, 0},
        {"MoveOntoAFile", Operation::Move, "file", "taken", false, EEXIST},
        {"MoveOntoAReadOnlyFile", Operation::Move, "file", "readonly", false, EEXIST},
        {"MoveOntoAFolder", Operation::Move, "file", "folder", false, EEXIST},
        {"MoveOfNothing", Operation::Move, "missing", "new", false, ENOENT},
    };
#ifdef _WIN32
    // Windows ignores case in names, and refuses some.
    cases.push_back({"CopyOntoAFileInOtherCase", Operation::Copy, "file", "TAKEN", false, 0});
    cases.push_back({"MoveOntoAFileInOtherCase", Operation::Move, "file", "TAKEN", false, 0});
    cases.push_back({"CopyToANameWindowsRefuses", Operation::Copy, "file", "a:b?", false, 0});
    cases.push_back({"CopyOfANameThatIsNotUtf8", Operation::Copy, "fil\xE9", "new", false, 0});
#else
    // A link is never followed: it could lead anywhere.
    cases.push_back({"CopyOntoALink", Operation::Copy, "taken", "link", false, EEXIST});
    cases.push_back({"CopyOfALink", Operation::Copy, "link", "new", false, ELOOP});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferContract, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TransferCase>& param) { return param.param.label; });

// The modification time of `path` in seconds since 1970.
std::int64_t ModifiedSeconds(const std::string& path)
{
#ifdef _WIN32
    struct _stat64 st
    {};
    if (::_wstat64(std::filesystem::u8path(path).c_str(), &st) != 0)
        return -1;
#else
    struct stat st
    {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
#endif
    return static_cast<std::int64_t>(st.st_mtime);
}

// What CopyStream reads from: `data` in pieces of at most 5 bytes, then the
// end, or (failing) a read error after the first piece.
struct PieceReader
{
    std::string data;
    bool failing = false;
    std::size_t offset = 0;

    std::ptrdiff_t operator()(char* buffer, std::size_t size)
    {
        if (failing && offset > 0) {
            platform::SetLastErrorText("the archive is damaged");
            return -1;
        }
        const std::size_t count = std::min({size, std::size_t(5), data.size() - offset});
        data.copy(buffer, count, offset);
        offset += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

constexpr std::int64_t kStreamTime = 981173106; // 2001-02-03 04:05:06 UTC

// A copy made from a stream (an archive's entry) gets its name only once
// the group is committed, with the bytes read and the time given.
TEST(StreamTransferContract, ArrivesWithItsBytesAndTimeOnceCommitted)
{
    TempDir dir;
    const std::string data = "twelve bytes and a few more";
    platform::DurableTransfers transfers(dir.Path());
    ASSERT_TRUE(transfers.CopyStream(PieceReader{data}, kStreamTime, dir / "new", 0)) << platform::LastErrorText();
#ifndef _WIN32
    // Windows names each copy at once: there is no group to wait for.
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>());
#endif
    ASSERT_TRUE(transfers.Commit()) << platform::LastErrorText();
    ASSERT_TRUE(transfers.Flush()) << platform::LastErrorText();
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"new"});
    EXPECT_EQ(ReadBytes(dir / "new"), data);
    EXPECT_EQ(ModifiedSeconds(dir / "new"), kStreamTime);
#ifndef _WIN32
    // The bits of any new file: what the umask leaves of rw-rw-rw-.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st
    {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
#endif
}

TEST(StreamTransferContract, EmptyStreamMakesAnEmptyFile)
{
    TempDir dir;
    platform::DurableTransfers transfers(dir.Path());
    ASSERT_TRUE(transfers.CopyStream(PieceReader{}, kStreamTime, dir / "new", 0)) << platform::LastErrorText();
    ASSERT_TRUE(transfers.Commit()) << platform::LastErrorText();
    EXPECT_EQ(ReadBytes(dir / "new"), "");
}

// A read error, a taken name or a missing folder fails the copy with its
// reason, and leaves the folder as it was.
struct StreamFaultCase
{
    const char* label;
    std::string to;
    bool readFails;
    std::string reason; // on POSIX; Windows' system reasons are only checked to be there
};

void PrintTo(const StreamFaultCase& c, std::ostream* os)
{
    *os << c.label;
}

class StreamTransferFault : public ::testing::TestWithParam<StreamFaultCase>
{};

TEST_P(StreamTransferFault, FailsWithItsReasonAndLeavesNothing)
{
    const StreamFaultCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "taken", "keep");
    const std::vector<std::string> before = ListTree(dir.Path());
    platform::DurableTransfers transfers(dir.Path());
    const bool copied = transfers.CopyStream(PieceReader{"some data to copy", c.readFails}, kStreamTime, dir / c.to, 0);
    const std::string reason = platform::LastErrorText();
    EXPECT_FALSE(copied);
    ASSERT_TRUE(transfers.Commit());
#ifdef _WIN32
    if (c.readFails)
        EXPECT_EQ(reason, c.reason);
    else
        EXPECT_FALSE(reason.empty());
#else
    EXPECT_EQ(reason, c.reason);
#endif
    EXPECT_EQ(ListTree(dir.Path()), before);
    EXPECT_EQ(ReadBytes(dir / "taken"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamTransferFault,
                         ::testing::Values(StreamFaultCase{"ReadError", "new", true, "the archive is damaged"},
                                           StreamFaultCase{"OntoAFile", "taken", false, std::strerror(EEXIST)},
                                           StreamFaultCase{"IntoNoFolder", "nowhere/new", false,
                                                           std::strerror(ENOENT)}),
                         [](const ::testing::TestParamInfo<StreamFaultCase>& param) { return param.param.label; });

// Two copies for one name in a group: the second is refused at once, as
// for Copy.
TEST(StreamTransferContract, SecondStreamForAWaitingNameIsRefused)
{
    TempDir dir;
    platform::DurableTransfers transfers(dir.Path());
    ASSERT_TRUE(transfers.CopyStream(PieceReader{"first"}, kStreamTime, dir / "new", 0));
    EXPECT_FALSE(transfers.CopyStream(PieceReader{"second"}, kStreamTime, dir / "new", 1));
    ASSERT_TRUE(transfers.Commit()) << platform::LastErrorText();
    EXPECT_EQ(ReadBytes(dir / "new"), "first");
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"new"});
}

} // namespace
