// SPDX-License-Identifier: BSD-3-Clause
// Keyed hashes and the random bytes that keys are made of, from the
// system's own library, on every system.
#include "platform/Hmac.h"
#include "platform/RandomBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Checks a keyed SHA-256 hash against a table of known results, then the null and zero-length
// edges of the hash and of the random byte source. Each table row runs as a test of its own, which
// hashes the row's data under its key and compares the result as hexadecimal text. The tests share
// only the constant table, so their order does not matter.
struct HmacCase
{
    const char* name;
    // Passed on by size(), so a binary key such as the 20 bytes of 0x0b counts as exactly 20,
    // without the terminator.
    std::string key;
    std::string data;
    const char* digest; // lower-case hexadecimal
};

// RFC 4231's test cases 1 to 4, 6 and 7 (5 truncates its output), and an
// empty key over no data.
const HmacCase kHmacCases[] = {
    {"Case1", std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"Case2ShortKey", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"Case3", std::string(20, '\xaa'), std::string(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"Case4", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
     std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"Case6KeyLongerThanTheBlock", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"Case7KeyAndDataLongerThanTheBlock", std::string(131, '\xaa'),
     "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
     "hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    {"EmptyKeyAndData", "", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
};

class HmacSha256Vectors : public ::testing::TestWithParam<HmacCase>
{};

} // namespace

TEST_P(HmacSha256Vectors, GiveThePublishedDigest)
{
    const HmacCase& c = GetParam();
    const platform::Sha256::Digest digest =
        platform::HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size());
    EXPECT_EQ(platform::Sha256::Hex(digest), c.digest);
}

// The row's name ends the test's name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rfc4231, HmacSha256Vectors, ::testing::ValuesIn(kHmacCases),
                         [](const ::testing::TestParamInfo<HmacCase>& param) { return std::string(param.param.name); });

TEST(HmacSha256, AnEmptyKeyMayBeANullPointer)
{
    const std::string data = "what do ya want for nothing?";
    // With a length of 0 the key pointer must make no difference: HMAC pads a short key with
    // zeros, so an empty one is valid.
    EXPECT_EQ(platform::HmacSha256(nullptr, 0, data.data(), data.size()),
              platform::HmacSha256("", 0, data.data(), data.size()));
    EXPECT_EQ(platform::HmacSha256(nullptr, 0, nullptr, 0), platform::HmacSha256("", 0, "", 0));
}

TEST(RandomBytes, DifferFromCallToCall)
{
    std::array<unsigned char, 32> first{};
    std::array<unsigned char, 32> second{};
    ASSERT_TRUE(platform::RandomBytes(first.data(), first.size()));
    ASSERT_TRUE(platform::RandomBytes(second.data(), second.size()));
    // 2^-256 is the chance of a false failure.
    EXPECT_NE(first, second);
    // Catches a call that reports success but writes nothing. The inner parentheses keep the
    // template's comma from splitting the macro's arguments.
    EXPECT_NE(first, (std::array<unsigned char, 32>{}));
    EXPECT_TRUE(platform::RandomBytes(nullptr, 0));
}
