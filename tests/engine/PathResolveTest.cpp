// SPDX-License-Identifier: BSD-3-Clause
// Path resolution: the key under which a name in a DICOMDIR and a name on
// disk are matched, as a CD mount may show them in other letter case or with
// ISO 9660 version suffixes.
#include "engine/source/PathResolve.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace engine;

namespace {

struct KeyCase
{
    const char* name;
    const char* key;
};

inline void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(c.name));
}

class MatchKeyTable : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(MatchKeyTable, IgnoresCaseVersionAndTrailingDot)
{
    EXPECT_EQ(fileset::MatchKey(GetParam().name), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchKeyTable,
                         ::testing::Values(KeyCase{"im000001", "IM000001"}, KeyCase{"IM000001;1", "IM000001"},
                                           KeyCase{"dicomdir.;1", "DICOMDIR"}, KeyCase{"a.b;12", "A.B"},
                                           KeyCase{"x;", "X;"}, KeyCase{"x;1a", "X;1A"}, KeyCase{".", "."},
                                           KeyCase{"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"}));

} // namespace
