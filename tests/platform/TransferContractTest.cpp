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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

} // namespace
