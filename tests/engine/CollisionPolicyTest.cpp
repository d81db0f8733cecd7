// SPDX-License-Identifier: BSD-3-Clause
// What a taken name does: the run stops before it starts, or, with the
// suffix policy, duplicates are skipped and every other image of a taken
// name carries a suffix made from its identity, whatever the order of the
// sources.
#include "EngineTestSupport.h"
#include "naming/OutputNaming.h"

#include "engine/RenameService.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

using namespace enginetest;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::RecordingFeedback;
using fixtures::TempDir;

namespace fs = std::filesystem;

namespace {

fixtures::ImageHeader Echo(const char* uid)
{
    fixtures::ImageHeader header = Img("1", "1");
    header.sopInstanceUid = std::string(uid);
    return header;
}

// Two echoes of one slice, each on its own disc: one series and instance
// number, two images.
RunSettings TwoDiscs(const TempDir& dir, CollisionPolicy policy, bool reversed)
{
    fixtures::WriteFileSet(dir / "disc1", {{"IM0", Echo("1.2.3")}});
    fixtures::WriteFileSet(dir / "disc2", {{"IM0", Echo("1.2.840.113619.2.1")}});
    fs::create_directories(fs::u8path(dir / "out"));
    RunSettings settings = Settings(dir / (reversed ? "disc2" : "disc1"), dir / "out");
    settings.m_moreSources = {dir / (reversed ? "disc1" : "disc2")};
    settings.m_onCollision = policy;
    return settings;
}

} // namespace

TEST(CollisionSuffix, IsMadeFromTheIdentityAlone)
{
    // The first 6 characters of the base32 SHA-256 of the UID, as Python's
    // hashlib and base64 give them.
    EXPECT_EQ(CollisionSuffix("1.2.3"), "_YR7VWG");
    EXPECT_EQ(CollisionSuffix("1.2.840.113619.2.1"), "_66S5HR");
}

TEST(CollisionPolicy, StopKeepsTheRunFromStarting)
{
    TempDir dir;
    const RunSettings settings = TwoDiscs(dir, CollisionPolicy::Stop, false);
    EXPECT_TRUE(RenameService::Plan(settings).Blocked());
    RecordingFeedback feedback;
    EXPECT_EQ(RenameService::Run(settings, feedback), RunOutcome::NotStarted);
    EXPECT_TRUE(ListTree(dir / "out").empty());
}

// Both echoes get stable names with their suffixes, whichever disc comes
// first; the same discs again transfer nothing.
TEST(CollisionPolicy, SuffixGivesEveryImageOfATakenNameItsOwn)
{
    const std::vector<std::string> expected = {"DOE_JOHN.MR.HEAD.1.1_66S5HR.IMA", "DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA"};
    for (const bool reversed : {false, true}) {
        TempDir dir;
        const RunSettings settings = TwoDiscs(dir, CollisionPolicy::Suffix, reversed);
        const RunPlan plan = RenameService::Plan(settings);
        EXPECT_FALSE(plan.Blocked());
        for (const PlannedTransfer& transfer : plan.transfers)
            EXPECT_TRUE(transfer.suffixed) << transfer.destPath;

        RecordingFeedback feedback;
        ASSERT_EQ(RenameService::Run(settings, feedback), RunOutcome::Completed)
            << ::testing::PrintToString(feedback.Errors());
        EXPECT_EQ(ListTree(dir / "out"), expected) << "reversed: " << reversed;
        EXPECT_EQ(ReadBytes(dir / "out/DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA"), ReadBytes(dir / "disc1/IM0"));

        const RunPlan again = RenameService::Plan(settings);
        EXPECT_EQ(again.count.transferred, 0u);
        EXPECT_EQ(again.count.duplicates, 2u);
    }
}

// A name that a file of an earlier run has takes a suffix; the same image
// is skipped as a duplicate.
TEST(CollisionPolicy, SuffixAgainstWhatTheDestinationHolds)
{
    TempDir dir;
    fixtures::WriteFileSet(dir / "src", {{"IM0", Echo("1.2.3")}, {"IM1", Echo("1.2.840.113619.2.1")}});
    fs::create_directories(fs::u8path(dir / "out"));
    fixtures::WriteImage(dir / "out/DOE_JOHN.MR.HEAD.1.1.IMA", Echo("9.9.9"));
    fs::copy_file(fs::u8path(dir / "src/IM1"), fs::u8path(dir / "out/KEPT.IMA"));
    RunSettings settings = Settings(dir / "src", dir / "out");
    settings.m_onCollision = CollisionPolicy::Suffix;

    RecordingFeedback feedback;
    ASSERT_EQ(RenameService::Run(settings, feedback), RunOutcome::Completed)
        << ::testing::PrintToString(feedback.Errors());
    EXPECT_EQ(ListTree(dir / "out"),
              (std::vector<std::string>{"DOE_JOHN.MR.HEAD.1.1.IMA", "DOE_JOHN.MR.HEAD.1.1_YR7VWG.IMA", "KEPT.IMA"}));
}
