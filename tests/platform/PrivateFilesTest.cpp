// SPDX-License-Identifier: BSD-3-Clause
// Owner-only files, such as a per-user secret key: made owner-only from the
// start and never over another file, and read or appended to only while
// they are still owner-only. On every system, with what only POSIX has
// (modes, the umask, links, pipes, owners) and what only Windows has
// (access lists).
#include "fixtures/FileChecks.h"
#include "fixtures/FixtureBuilder.h"
#include "platform/FileServices.h"
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win32/Unicode.h"
#include "platform/win32/WindowsApi.h"

#include <aclapi.h>
#include <sddl.h>
#else
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using fixtures::Exists;
using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

namespace {

// Bytes that text handling would spoil: a NUL, a CR LF, a byte above 0x7F.
const std::string kKey = std::string("key\0\r\n\xff", 7) + std::string(25, 'k');

// `path`'s bytes as ReadPrivateFile gives them; fails the test when it refuses.
std::string ReadPrivate(const std::string& path)
{
    std::string bytes;
    std::string problem;
    bool missing = true;
    EXPECT_TRUE(platform::ReadPrivateFile(path, bytes, problem, missing)) << problem;
    EXPECT_FALSE(missing);
    EXPECT_TRUE(problem.empty()) << problem;
    return bytes;
}

// The sentence ReadPrivateFile refuses `path` with; empty when it reads it.
std::string RefusalOf(const std::string& path)
{
    std::string bytes = "untouched";
    std::string problem;
    bool missing = true;
    if (platform::ReadPrivateFile(path, bytes, problem, missing))
        return std::string();
    EXPECT_FALSE(missing) << problem;
    EXPECT_EQ(bytes, "untouched");
    EXPECT_FALSE(problem.empty());
    return problem;
}

#ifdef _WIN32
// The current user's security identifier, as text ("S-1-5-21-...").
std::wstring UserSidText()
{
    HANDLE token = nullptr;
    unsigned char buffer[256] = {};
    DWORD size = sizeof buffer;
    wchar_t* text = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    const bool known = ::GetTokenInformation(token, TokenUser, buffer, size, &size) &&
                       ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    ::CloseHandle(token);
    const std::wstring sid = known ? text : L"";
    ::LocalFree(text);
    return sid;
}

// A file made with the access list `sddl` ("%USER%" for the current user's
// identifier), holding `bytes`.
void MakeFileWithAccessList(const std::string& path, std::wstring sddl, const std::string& bytes)
{
    const std::wstring user = UserSidText();
    ASSERT_FALSE(user.empty());
    for (std::size_t at; (at = sddl.find(L"%USER%")) != std::wstring::npos;)
        sddl.replace(at, 6, user);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE file = ::CreateFileW(platform::win32::LongPath(path).c_str(), GENERIC_WRITE, 0, &attributes,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::LocalFree(descriptor);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}
#else
// Sets the umask for the length of a test.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// Sets or unsets an environment variable for the length of a test.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
#endif

} // namespace

TEST(CreatePrivateFile, MakesTheMissingFoldersAndTheWholeFile)
{
    TempDir dir;
    // A name beyond ASCII, as a user's home folder may have.
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "Jos\xc3\xa9/vantrel/key", kKey)) << platform::LastErrorText();
    EXPECT_EQ(ReadPrivate(dir / "Jos\xc3\xa9/vantrel/key"), kKey);
    // Nothing else: no temporary is left beside it.
    EXPECT_EQ(ListTree(dir.Path()),
              (std::vector<std::string>{"Jos\xc3\xa9/", "Jos\xc3\xa9/vantrel/", "Jos\xc3\xa9/vantrel/key"}));
    // An empty file too, in a folder that exists.
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "empty", "")) << platform::LastErrorText();
    EXPECT_EQ(ReadPrivate(dir / "empty"), "");
}

TEST(CreatePrivateFile, NeverReplacesWhatIsThere)
{
    TempDir dir;
    WriteBytes(dir / "key", "another process's key");
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "folder/inner", "x"));
    for (const std::string& taken : {dir / "key", dir / "folder"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(platform::CreatePrivateFile(taken, kKey));
#ifdef _WIN32
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
#else
        EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
#endif
        EXPECT_EQ(platform::GetFileKind(taken) == platform::FileKind::Missing, false);
    }
    EXPECT_EQ(ReadBytes(dir / "key"), "another process's key");
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"folder/", "folder/inner", "key"}));
}

TEST(ReadPrivateFile, TellsAMissingFileApart)
{
    TempDir dir;
    for (const std::string& path : {dir / "key", dir / "no/folder/key"}) {
        SCOPED_TRACE(path);
        std::string bytes;
        std::string problem;
        bool missing = false;
        EXPECT_FALSE(platform::ReadPrivateFile(path, bytes, problem, missing));
        EXPECT_TRUE(missing);
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
    }
}

TEST(AppendPrivateFile, AddsAtTheEndAndNeverCreates)
{
    TempDir dir;
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "map", "first\n"));
    std::string problem;
    EXPECT_TRUE(platform::AppendPrivateFile(dir / "map", "second\n", problem)) << problem;
    EXPECT_TRUE(platform::AppendPrivateFile(dir / "map", "", problem)) << problem;
    EXPECT_TRUE(platform::AppendPrivateFile(dir / "map", kKey, problem)) << problem;
    EXPECT_EQ(ReadPrivate(dir / "map"), "first\nsecond\n" + kKey);

    EXPECT_FALSE(platform::AppendPrivateFile(dir / "missing", "x", problem));
    EXPECT_NE(problem.find("missing"), std::string::npos) << problem;
    EXPECT_FALSE(Exists(dir / "missing"));
}

#ifdef _WIN32

TEST(UserConfigFolder, IsVantrelInTheRoamingApplicationData)
{
    wchar_t appData[MAX_PATH + 1] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH + 1), 0u);
    EXPECT_EQ(platform::UserConfigFolder(), platform::win32::ToUtf8(appData) + "\\Vantrel");
}

// The file and the folders made for it let no one else in: every allow
// entry of their lists is the current user's, SYSTEM's or the
// Administrators'. (Wine adds SYSTEM to every list it reports.)
TEST(CreatePrivateFile, LetsNoOneElseIn)
{
    TempDir dir;
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "made/key", kKey)) << platform::LastErrorText();
    const std::wstring user = UserSidText();
    for (const std::string& path : {dir / "made", dir / "made/key"}) {
        SCOPED_TRACE(path);
        PACL list = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(::GetNamedSecurityInfoW(platform::win32::LongPath(path).c_str(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr, &descriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_NE(list, nullptr);
        bool userAllowed = false;
        for (DWORD i = 0; i < list->AceCount; ++i) {
            void* entry = nullptr;
            ASSERT_TRUE(::GetAce(list, i, &entry));
            if (static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            wchar_t* text = nullptr;
            ASSERT_TRUE(::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &text));
            const std::wstring sid = text;
            ::LocalFree(text);
            userAllowed = userAllowed || sid == user;
            EXPECT_TRUE(sid == user || sid == L"S-1-5-18" || sid == L"S-1-5-32-544") << platform::win32::ToUtf8(sid);
        }
        EXPECT_TRUE(userAllowed);
        ::LocalFree(descriptor);
    }
}

// An allow entry for anyone but the owner, SYSTEM and the Administrators
// makes a file not private. (Wine keeps no access list of its own: it
// reports one made from the file's Unix permission bits, where an entry for
// Everyone becomes read permission for others.)
TEST(ReadPrivateFile, RefusesAFileOthersMayUse)
{
    struct Case
    {
        const wchar_t* sddl;
        bool refused;
    };
    const Case cases[] = {
        {L"D:P(A;;FA;;;%USER%)", false},
        {L"D:P(A;;FA;;;%USER%)(A;;FA;;;SY)(A;;FA;;;BA)", false},
        {L"D:P(A;;FA;;;%USER%)(A;;FR;;;WD)", true},
        {L"D:P(A;;FA;;;%USER%)(A;;FA;;;WD)", true},
    };
    TempDir dir;
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("key" + std::to_string(index++));
        SCOPED_TRACE(platform::win32::ToUtf8(c.sddl));
        MakeFileWithAccessList(path, c.sddl, "secret");
        EXPECT_EQ(!RefusalOf(path).empty(), c.refused);
        std::string problem;
        EXPECT_EQ(platform::AppendPrivateFile(path, "more", problem), !c.refused) << problem;
        EXPECT_EQ(ReadBytes(path), c.refused ? "secret" : "secretmore");
    }
}

#else

TEST(UserConfigFolder, FollowsXdgConfigHomeThenHome)
{
    struct passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string database = std::string(entry->pw_dir) + "/.config/vantrel";
    struct Case
    {
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/xdg/config", "/home/someone", "/xdg/config/vantrel"},
        {"relative/config", "/home/someone", "/home/someone/.config/vantrel"},
        {"", "/home/someone/", "/home/someone/.config/vantrel"},
        {std::nullopt, "/home/someone", "/home/someone/.config/vantrel"},
        {std::nullopt, std::nullopt, database},
        {std::nullopt, "", database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgConfigHome.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        const ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(platform::UserConfigFolder(), c.expected);
    }
}

// The umask may take bits away only: whatever it is, the file is 0600 and
// each folder made for it 0700, while a folder that was there keeps its mode.
TEST(CreatePrivateFile, IsOwnerOnlyWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        const ScopedUmask umask(mask);
        ASSERT_TRUE(platform::CreatePrivateFile(dir / "a/b/key", kKey)) << platform::LastErrorText();
        EXPECT_EQ(fixtures::Mode(dir / "a/b/key"), 0600u);
        EXPECT_EQ(fixtures::Mode(dir / "a/b"), 0700u);
        EXPECT_EQ(fixtures::Mode(dir / "a"), 0700u);
        EXPECT_EQ(fixtures::Mode(dir.Path()), 0755u);
    }
}

TEST(CreatePrivateFile, DoesNotFollowALinkInItsPlace)
{
    TempDir dir;
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "key").c_str()), 0);
    EXPECT_FALSE(platform::CreatePrivateFile(dir / "key", kKey));
    EXPECT_EQ(platform::LastErrorText(), std::strerror(EEXIST));
    EXPECT_FALSE(Exists(dir / "elsewhere"));
}

// Like ssh with a private key: any permission for the group or others
// makes the file unusable, whatever the owner's own bits.
TEST(ReadPrivateFile, RefusesAFileOthersMayUse)
{
    struct Case
    {
        mode_t mode;
        bool refused;
    };
    const Case cases[] = {{0600, false}, {0400, false}, {0700, false}, {0644, true}, {0640, true},
                          {0620, true},  {0610, true},  {0604, true},  {0602, true}, {0601, true}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteBytes(dir / "key", "secret");
        ASSERT_EQ(::chmod((dir / "key").c_str(), c.mode), 0);
        const std::string problem = RefusalOf(dir / "key");
        EXPECT_EQ(!problem.empty(), c.refused) << problem;
        if (c.refused) {
            EXPECT_NE(problem.find("chmod 600"), std::string::npos) << problem;
        }
        ASSERT_EQ(::unlink((dir / "key").c_str()), 0);
    }
}

// A link, even to an owner-only file, a folder and a pipe (which must not
// make the read wait) are not the file.
TEST(ReadPrivateFile, RefusesWhatIsNotARegularFile)
{
    TempDir dir;
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "real", kKey));
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::string& path : {dir / "link", dir / "folder", dir / "pipe"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(RefusalOf(path).empty());
        std::string problem;
        EXPECT_FALSE(platform::AppendPrivateFile(path, "x", problem));
        EXPECT_FALSE(problem.empty());
    }
    EXPECT_EQ(ReadPrivate(dir / "real"), kKey);
}

TEST(ReadPrivateFile, RefusesAnotherUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "key", kKey));
    ASSERT_EQ(::chown((dir / "key").c_str(), 65534, 65534), 0);
    EXPECT_NE(RefusalOf(dir / "key").find("another user"), std::string::npos);
}

TEST(AppendPrivateFile, RefusesAGroupReadableFileAndLeavesIt)
{
    TempDir dir;
    ASSERT_TRUE(platform::CreatePrivateFile(dir / "map", "first\n"));
    ASSERT_EQ(::chmod((dir / "map").c_str(), 0640), 0);
    std::string problem;
    EXPECT_FALSE(platform::AppendPrivateFile(dir / "map", "second\n", problem));
    EXPECT_NE(problem.find("chmod 600"), std::string::npos) << problem;
    EXPECT_EQ(ReadBytes(dir / "map"), "first\n");
}

#endif
