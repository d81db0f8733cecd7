// SPDX-License-Identifier: BSD-3-Clause
// Patient tokens: keyed hashes checked against Python's hmac and base64,
// and sequence numbers kept in a mapping that later runs extend.
#include "EngineTestSupport.h"

#include "engine/naming/PatientTokens.h"
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

using namespace engine;
using fixtures::ReadBytes;
using fixtures::TempDir;

namespace {

// A record whose patient's ID, birth date and name stand where a run with
// a token puts them: first among its attribute values.
CImageRecord Patient(const std::string& id, const std::string& name = "Doe^John",
                     const std::string& birthDate = "19700101")
{
    CImageRecord image;
    image.m_patientName = "DOE_JOHN";
    image.m_attributeValues = {id, birthDate, name};
    return image;
}

std::vector<std::string> Tokens(const ImageList& images)
{
    std::vector<std::string> tokens;
    for (const CImageRecord& image : images)
        tokens.push_back(image.m_patientName);
    return tokens;
}

// The key 00 01 02 ... 1f, readable by its owner alone.
std::string WriteKey(const TempDir& dir)
{
    std::string key;
    for (int byte = 0; byte < 32; ++byte)
        key += static_cast<char>(byte);
    const std::string path = dir / "key";
    EXPECT_TRUE(platform::CreatePrivateFile(path, key));
    return path;
}

} // namespace

// Expected tokens from: base64.b32encode(hmac.new(key, data, sha256).digest())[:10]
TEST(PatientTokens, HashIsTheKeyedDigestOfTheTrimmedPatientId)
{
    TempDir dir;
    RunSettings settings;
    settings.m_patientToken = PatientToken::Hash;
    settings.m_patientKeyFile = WriteKey(dir);
    PatientTokens tokens;
    std::string error;
    ASSERT_TRUE(tokens.Load(settings, error)) << error;
    ImageList images{Patient("12345678"), Patient(" 12345678  "), Patient(""), Patient("  ", "Doe^John", "19700101")};
    tokens.Assign(images, 0);
    EXPECT_EQ(Tokens(images), (std::vector<std::string>{"WK7GN54XYU", "WK7GN54XYU", "MP7UWWM4DU", "MP7UWWM4DU"}));
    // The identity leaves the records with the token.
    for (const CImageRecord& image : images)
        EXPECT_TRUE(image.m_attributeValues.empty());
}

TEST(PatientTokens, KeyThatIsNotTheUsersAloneOrNotAKeyIsRefused)
{
    TempDir dir;
    RunSettings settings;
    settings.m_patientToken = PatientToken::Hash;
    std::string error;
    settings.m_patientKeyFile = dir / "missing";
    EXPECT_FALSE(PatientTokens().Load(settings, error));
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "short", "0123"));
    settings.m_patientKeyFile = dir / "short";
    EXPECT_FALSE(PatientTokens().Load(settings, error));
    EXPECT_NE(error.find("32 bytes"), std::string::npos) << error;
#ifndef _WIN32
    const std::string shared = WriteKey(dir);
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    settings.m_patientKeyFile = shared;
    EXPECT_FALSE(PatientTokens().Load(settings, error));
#endif
}

TEST(PatientTokens, SequenceExtendsTheMappingAndKeepsKnownNumbers)
{
    TempDir dir;
    RunSettings settings;
    settings.m_patientToken = PatientToken::Sequence;
    settings.m_patientMapFile = dir / "map";
    std::string error;
    {
        PatientTokens tokens;
        ASSERT_TRUE(tokens.Load(settings, error)) << error;
        ImageList images{Patient("A"), Patient("B\tC"), Patient("A")};
        tokens.Assign(images, 0);
        EXPECT_EQ(Tokens(images), (std::vector<std::string>{"P001", "P002", "P001"}));
        ASSERT_TRUE(tokens.SaveNew(error)) << error;
    }
    const std::string written = ReadBytes(dir / "map");
    // A line cut short by a stop while it was appended means nothing.
    ASSERT_TRUE(platform::AppendPrivateFile(dir / "map", "P00", error)) << error;
    {
        PatientTokens tokens;
        ASSERT_TRUE(tokens.Load(settings, error)) << error;
        ImageList images{Patient("C"), Patient("B\tC"), Patient("")};
        tokens.Assign(images, 0);
        EXPECT_EQ(Tokens(images), (std::vector<std::string>{"P003", "P002", "P004"}));
        ASSERT_TRUE(tokens.SaveNew(error)) << error;
    }
    const std::string extended = ReadBytes(dir / "map");
    EXPECT_EQ(extended.substr(0, written.size()), written) << "never rewritten";
    EXPECT_NE(extended.find("P002\tB\\tC\n"), std::string::npos) << extended;
}
