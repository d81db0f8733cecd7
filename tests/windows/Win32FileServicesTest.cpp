// SPDX-License-Identifier: BSD-3-Clause
// The file operations on Win32: the contracts the run relies on, with what
// only Windows has (its read-only attribute, other volumes, Unicode names,
// paths longer than MAX_PATH). What every system must do alike is in
// tests/platform/TransferContractTest.cpp.
#include "WindowsTestSupport.h"

#include "fixtures/FixtureBuilder.h"
#include "platform/TransferNow.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fixtures::ListTree;
using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using namespace wintest;
using transfertest::CopyNow;
using transfertest::MoveNow;

// Under Wine, Z:\dev\shm is a tmpfs, another volume than the temporary
// folder's: the move becomes a flushed copy, then the source goes.
TEST(Win32MoveFile, AcrossVolumesKeepsDataAndTimeAndNeverReplaces)
{
    const std::string otherVolume = "Z:\\dev\\shm";
    const DWORD attributes = Attributes(otherVolume);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        GTEST_SKIP() << "no second volume to move across";
    TempDir dir;
    const std::string source = otherVolume + "\\vantrel-move-" + std::to_string(::GetCurrentProcessId());
    const std::string data = Pattern(300000);
    WriteBytes(source, data);
    ASSERT_TRUE(SetLastWriteTime(source, 125911584000000000ull)); // 2000-01-01
    WriteBytes(dir / "taken", "keep");

    EXPECT_FALSE(MoveNow(source, dir / "taken"));
    EXPECT_EQ(ReadBytes(dir / "taken"), "keep");
    EXPECT_TRUE(Exists(source));

    EXPECT_TRUE(MoveNow(source, dir / "moved"));
    const bool sourceGone = !Exists(source);
    ::DeleteFileW(LongPath(source).c_str());
    EXPECT_TRUE(sourceGone);
    EXPECT_EQ(ReadBytes(dir / "moved"), data);
    EXPECT_EQ(LastWriteTime(dir / "moved"), 125911584000000000ull);
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"moved", "taken"}));
}

TEST(Win32CopyFile, KeepsDataTimeAndTheReadOnlyAttribute)
{
    TempDir dir;
    const std::string data = Pattern(3 * 1024 * 1024 + 17);
    WriteBytes(dir / "src", data);
    ASSERT_TRUE(SetLastWriteTime(dir / "src", 125911584000000000ull));
    MakeReadOnly(dir / "src");
    ASSERT_TRUE(CopyNow(dir / "src", dir / "dst"));
    EXPECT_EQ(ReadBytes(dir / "dst"), data);
    EXPECT_EQ(LastWriteTime(dir / "dst"), 125911584000000000ull);
    EXPECT_TRUE(IsReadOnly(dir / "dst"));
    EXPECT_FALSE(Attributes(dir / "dst") & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(IsReadOnly(dir / "src"));
    EXPECT_EQ(ReadBytes(dir / "src"), data);
    EXPECT_EQ(NamesOnDisk(dir.Path()), (std::vector<std::wstring>{L"dst", L"src"}));
}

// A write that fails half-way (under the file size limit that CTest sets for
// this test, as a full disk would) leaves no partial file under the
// destination name and no temporary, and reports the write's error, not one
// of the cleanup.
TEST(Win32CopyFile, FailureHalfWayLeavesNothing)
{
    if (!std::getenv("VANTREL_FILE_SIZE_LIMIT"))
        GTEST_SKIP() << "runs under the file size limit that tests/windows/CMakeLists.txt sets";
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::string program = platform::win32::ToUtf8(self); // larger than the limit
    TempDir dir;
    ASSERT_TRUE(CreateFolder(dir / "dst"));

    EXPECT_FALSE(CopyNow(program, dir / "dst/big"));
    // Windows says the disk is full; Wine calls a write past the limit a
    // general failure. Either way not an error of the cleanup.
    const DWORD error = ::GetLastError();
    EXPECT_TRUE(error == ERROR_DISK_FULL || error == ERROR_GEN_FAILURE) << error;
    EXPECT_TRUE(NamesOnDisk(dir / "dst").empty());
}

TEST(Win32EntryAttributes, ReportWhatTheRunNeeds)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    WriteBytes(dir / "readonly", "x");
    MakeReadOnly(dir / "readonly");
    ASSERT_TRUE(CreateFolder(dir / "folder"));

    EXPECT_FALSE(platform::GetEntryAttributes(dir / "missing"));
    const struct
    {
        const char* name;
        bool folder;
        bool readOnly;
    } cases[] = {{"file", false, false}, {"readonly", false, true}, {"folder", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attributes = platform::GetEntryAttributes(dir / c.name);
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->folder, c.folder);
        EXPECT_EQ(attributes->readOnly, c.readOnly);
    }

    // Clearing the bit makes the file deletable, as the removal step needs,
    // and leaves the other attributes.
    ASSERT_TRUE(
        ::SetFileAttributesW(LongPath(dir / "readonly").c_str(), Attributes(dir / "readonly") | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(platform::RemoveFile(dir / "readonly"));
    EXPECT_TRUE(platform::SetReadOnly(dir / "readonly", false));
    EXPECT_FALSE(IsReadOnly(dir / "readonly"));
    EXPECT_NE(Attributes(dir / "readonly") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_TRUE(platform::RemoveFile(dir / "readonly"));
}

TEST(Win32RemoveFileAndFolder, OnlyWhatTheyAreFor)
{
    TempDir dir;
    WriteBytes(dir / "full/file", "x");
    ASSERT_TRUE(CreateFolder(dir / "empty"));

    EXPECT_FALSE(platform::RemoveFolder(dir / "full"));
    EXPECT_FALSE(platform::RemoveFile(dir / "full"));
    EXPECT_TRUE(platform::RemoveFolder(dir / "empty"));
    EXPECT_FALSE(platform::RemoveFile(dir / "missing"));
    EXPECT_TRUE(platform::RemoveFile(dir / "full/file"));
    EXPECT_TRUE(platform::RemoveFolder(dir / "full"));
    EXPECT_TRUE(NamesOnDisk(dir.Path()).empty());
}

// Names are UTF-8 inside the program and UTF-16 on disk: every operation
// finds the file a Unicode name stands for, and nothing becomes "?".
TEST(Win32UnicodeNames, StandOnDiskAsUtf16)
{
    TempDir dir;
    const std::string muller = "M\xC3\x9CLLER.MR.HEAD.1.1.IMA";
    const std::string ivanov = "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D\xD0\x9E\xD0\x92.MR.HEAD.1.1.IMA";
    const std::string yamada = "\xE5\xB1\xB1\xE7\x94\xB0.MR.HEAD.1.1.IMA";
    const std::string folder = dir / "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"; // папка
    WriteBytes(folder + "\\src", "image");
    ASSERT_TRUE(CopyNow(folder + "\\src", folder + "\\" + muller));
    ASSERT_TRUE(MoveNow(folder + "\\src", folder + "\\" + ivanov));
    ASSERT_TRUE(CopyNow(folder + "\\" + ivanov, dir / yamada));

    EXPECT_EQ(NamesOnDisk(folder),
              (std::vector<std::wstring>{L"M\u00DCLLER.MR.HEAD.1.1.IMA",
                                         L"\u0418\u0412\u0410\u041D\u041E\u0412.MR.HEAD.1.1.IMA"}));
    EXPECT_EQ(NamesOnDisk(dir.Path()),
              (std::vector<std::wstring>{L"\u043F\u0430\u043F\u043A\u0430", L"\u5C71\u7530.MR.HEAD.1.1.IMA"}));
    EXPECT_EQ(platform::ListFolder(folder), (std::vector<std::string>{muller, ivanov}));
    EXPECT_EQ(platform::GetFileKind(dir / yamada), platform::FileKind::Regular);
    EXPECT_TRUE(platform::OpensForReading(folder + "\\" + muller));
    EXPECT_FALSE(CopyNow(folder + "\\" + muller, folder + "\\" + ivanov));
    EXPECT_EQ(ReadBytes(dir / yamada), "image");
}

// Paths longer than MAX_PATH (260) work in every operation.
TEST(Win32LongPaths, WorkInEveryOperation)
{
    TempDir dir;
    std::string folder = dir.Path();
    for (int level = 0; level < 5; ++level) {
        folder += "\\" + std::string(60, static_cast<char>('a' + level));
        ASSERT_TRUE(CreateFolder(folder)) << folder.size();
    }
    const std::string name = "DOE_ARCHIBALD.CT.CT_ HEAD_BRAIN WO CONTRAST.002.018.1995-09-03.IMA";
    const std::string source = folder + "\\source";
    ASSERT_GT(source.size(), 300u);
    ASSERT_TRUE(
        ::CloseHandle(::CreateFileW(LongPath(source).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));

    EXPECT_EQ(platform::GetFileKind(source), platform::FileKind::Regular);
    EXPECT_TRUE(platform::OpensForReading(source));
    EXPECT_TRUE(CopyNow(source, folder + "\\" + name));
    EXPECT_FALSE(CopyNow(source, folder + "\\" + name));
    EXPECT_TRUE(MoveNow(source, folder + "\\moved"));
    EXPECT_EQ(platform::ListFolder(folder), (std::vector<std::string>{name, "moved"}));
    EXPECT_TRUE(platform::GetEntryAttributes(folder)->folder);
    EXPECT_TRUE(platform::RemoveFile(folder + "\\moved"));
    EXPECT_TRUE(platform::RemoveFile(folder + "\\" + name));
    EXPECT_TRUE(platform::RemoveFolder(folder));
}

TEST(Win32Paths, RelativeAndForwardSlashedPathsAreTheFolderTheyName)
{
    TempDir dir;
    WriteBytes(dir / "sub/a", "A");
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(LongPath(dir.Path()).c_str()));
    const bool copied = CopyNow("sub/a", "sub\\b");
    const bool same = platform::IsSameFolder("sub", dir.Path() + "/SUB/");
    ::SetCurrentDirectoryW(previous);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(same);
    EXPECT_EQ(ReadBytes(dir / "sub/b"), "A");
    EXPECT_FALSE(platform::IsSameFolder(dir / "sub", dir.Path()));
    EXPECT_FALSE(platform::IsSameFolder(dir / "sub/a", dir / "sub/a"));
}

TEST(Win32LastErrorText, DescribesTheFailureOnOneLine)
{
    TempDir dir;
    WriteBytes(dir / "a", "A");
    EXPECT_FALSE(CopyNow(dir / "a", dir / "nowhere/b"));
    const std::string text = platform::LastErrorText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)); // the text leaves the error as it was
}

TEST(Win32OpensForReading, OnlyFilesThatOpen)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    ASSERT_TRUE(CreateFolder(dir / "folder"));
    EXPECT_TRUE(platform::OpensForReading(dir / "file"));
    EXPECT_FALSE(platform::OpensForReading(dir / "missing"));
    EXPECT_FALSE(platform::OpensForReading(dir / "folder"));
    EXPECT_EQ(platform::GetFileKind(dir / "folder"), platform::FileKind::Directory);
    EXPECT_EQ(platform::GetFileKind(dir / "missing"), platform::FileKind::Missing);
}

// Symbolic links are reparse points: reported as links, never followed by a
// copy. Creating one needs a privilege or developer mode, and Wine 8 has none.
TEST(Win32ReparsePoints, AreLinksAndNeverCopied)
{
    TempDir dir;
    WriteBytes(dir / "target", "outside");
    ASSERT_TRUE(CreateFolder(dir / "folder"));
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // Wine reports success without making a link.
    const bool created =
        ::CreateSymbolicLinkW(LongPath(dir / "link").c_str(), LongPath(dir / "target").c_str(), kUnprivileged) &&
        Exists(dir / "link") && (Attributes(dir / "link") & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!created)
        GTEST_SKIP() << "symbolic links cannot be created here";
    ASSERT_TRUE(::CreateSymbolicLinkW(LongPath(dir / "folderlink").c_str(), LongPath(dir / "folder").c_str(),
                                      kUnprivileged | SYMBOLIC_LINK_FLAG_DIRECTORY));

    EXPECT_EQ(platform::GetFileKind(dir / "link"), platform::FileKind::Link);
    EXPECT_EQ(platform::GetFileKind(dir / "link", true), platform::FileKind::Regular);
    EXPECT_EQ(platform::GetFileKind(dir / "folderlink"), platform::FileKind::Link);
    EXPECT_FALSE(CopyNow(dir / "link", dir / "copy"));
    EXPECT_FALSE(Exists(dir / "copy"));
    // Removing a folder link removes the link, never what it points at.
    EXPECT_TRUE(platform::RemoveFolder(dir / "folderlink"));
    EXPECT_TRUE(Exists(dir / "folder"));
}
