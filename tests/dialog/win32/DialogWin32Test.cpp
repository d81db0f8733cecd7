// SPDX-License-Identifier: BSD-3-Clause
// The dialog program on Win32 itself: the template as the dialog manager
// reads it, the icon and manifest of vantrel.exe, the version resources of
// vantrel.exe and vantrel-cli.exe, and the main dialog on real windows (run
// with a display: dialog-on-xvfb.sh).

#include "ui/CommandLineArguments.h"
#include "ui/MainDialog.h"
#include "ui/RecordingMainDialog.h"
#include "ui/RenamerApp.h"

#include "dialog/DiscardInput.h"
#include "dialog/FolderPicker.h"
#include "dialog/MessageBox.h"
#include "dialog/win32/TemplateBuilder.h"
#include "engine/Messages.h"
#include "ui/DialogTexts.h"
#include "engine/StatusTexts.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/PydicomFileSet.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "res/StringTable.h"

// <windows.h> after the program's headers: its macros (IDOK, SendMessage...)
// must not reach them.
#include "WindowsTestSupport.h"
#include "dialog/win32/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// ------------------------------------------------------------ the template

// Reads a DLGTEMPLATEEX back, as the dialog manager does.
class TemplateReader
{
public:
    // The members are initialised in the order they are declared, so m_words and m_size are taken
    // from m_data after the vector has moved in. m_size counts 16-bit words, two for each element.
    // m_words points into this object's own buffer, so a copied reader would still point into the
    // buffer of the first.
    explicit TemplateReader(std::vector<std::uint32_t> data)
        : m_data(std::move(data)),
          m_words(reinterpret_cast<const std::uint16_t*>(m_data.data())),
          m_size(m_data.size() * 2)
    {
    }
    // Reading past the end gives 0xDEAD and leaves the position where it is, so a template that is
    // too short shows up as wrong values in the expectations.
    std::uint16_t Word() { return m_position < m_size ? m_words[m_position++] : 0xDEAD; }
    // The low word comes first: the words 0x0001, 0x8000 give 0x80000001. The two reads are
    // separate statements because C++ does not fix which operand of | is evaluated first, and
    // swapped reads would swap the halves.
    std::uint32_t Dword()
    {
        const std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }
    // The loop takes the terminating zero as well, so the next read starts on the field after the
    // text. The end marker 0xDEAD also stops it; otherwise a text without a terminator would loop
    // for ever.
    std::wstring Text()
    {
        std::wstring text;
        for (std::uint16_t c = Word(); c != 0 && c != 0xDEAD; c = Word())
            text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    // An ordinal (0xFFFF, n) as n; a text as 0 with `text` set.
    std::uint16_t OrdinalOrText(std::wstring& text)
    {
        // The word is looked at without being taken, because in a text it is already the first
        // character and Text() must still find it. An empty text is a single zero word: Text()
        // takes it, and the result is 0 with an empty `text`.
        if (m_words[m_position] == 0xFFFF) {
            ++m_position;
            return Word();
        }
        text = Text();
        return 0;
    }
    bool AtDword() const { return m_position % 2 == 0; }
    // The position counts words from the start of the template, so an odd position lies in the
    // middle of a DWORD and one word of padding is skipped: 39 becomes 40, while 40 stays.
    void AlignToDword()
    {
        if (!AtDword())
            ++m_position;
    }

private:
    // Held as 32-bit values, which gives the template the DWORD alignment its format asks for. It
    // has to stay declared before m_words and m_size, which are computed from it.
    std::vector<std::uint32_t> m_data;
    const std::uint16_t* m_words;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// One control as read back from the template. titleOrdinal is 0 when the title is a text, and
// `title` is empty when it is an ordinal. A class given by name leaves classOrdinal 0, and the
// name itself is not kept.
struct ItemRead
{
    DWORD style;
    int id;
    std::uint16_t classOrdinal;
    std::uint16_t titleOrdinal;
    std::wstring title;
    short x, y, cx, cy;
};

struct TemplateRead
{
    std::uint16_t version, signature;
    DWORD exStyle, style;
    std::uint16_t count;
    short x, y, cx, cy;
    std::wstring caption, font;
    std::uint16_t pointSize;
    std::vector<ItemRead> items;
    bool itemsAligned = true;
};

// The fields are read strictly in the order of DLGTEMPLATEEX. The ones no test looks at must be
// read too, since each read moves the position for those that follow. `id` must be one that
// FindDialogTemplate knows, because its result is dereferenced at once.
TemplateRead ReadTemplate(int id)
{
    TemplateReader in(BuildDialogTemplate(*FindDialogTemplate(id)));
    TemplateRead t{};
    t.version = in.Word();
    t.signature = in.Word();
    in.Dword(); // help id
    t.exStyle = in.Dword();
    t.style = in.Dword();
    t.count = in.Word();
    t.x = static_cast<short>(in.Word());
    t.y = static_cast<short>(in.Word());
    t.cx = static_cast<short>(in.Word());
    t.cy = static_cast<short>(in.Word());
    // One word each is enough only because the dialogs name neither a menu nor a window class,
    // which the format writes as a single 0. A name or an ordinal here would take more words and
    // shift everything after it.
    in.Word(); // menu
    in.Word(); // class
    t.caption = in.Text();
    // Point size, weight, italic with character set, and typeface are in the template only when
    // its style has DS_SETFONT, which DS_SHELLFONT includes. Without that style these reads would
    // run into the first control.
    t.pointSize = in.Word();
    in.Word(); // weight
    in.Word(); // italic, character set
    t.font = in.Text();
    for (int i = 0; i < t.count; ++i) {
        // Each control starts on a DWORD boundary, while the texts before it can end on an odd
        // word. In the main dialog the header takes 15 words, "Vantrel" 8 with its zero, the font
        // numbers 3 and "MS Shell Dlg" 13: 39 in all, so the first control starts at word 40.
        if (!in.AtDword())
            in.AlignToDword();
        ItemRead item{};
        in.Dword(); // help id
        in.Dword(); // extended style
        item.style = in.Dword();
        item.x = static_cast<short>(in.Word());
        item.y = static_cast<short>(in.Word());
        item.cx = static_cast<short>(in.Word());
        item.cy = static_cast<short>(in.Word());
        // The extended template stores a control's id as a DWORD, where the plain DLGITEMTEMPLATE
        // has a WORD. Reading one word here would put the class and title one word off.
        item.id = static_cast<int>(in.Dword());
        std::wstring className;
        item.classOrdinal = in.OrdinalOrText(className);
        item.titleOrdinal = in.OrdinalOrText(item.title);
        // This word is the size of the creation data that would follow. It is taken to be 0: bytes
        // after it would not be skipped.
        in.Word(); // creation data
        t.items.push_back(item);
    }
    return t;
}

TEST(Win32DialogTemplate, MainDialogAsTheDialogManagerReadsIt)
{
    const DialogTemplate& source = *FindDialogTemplate(IDD_MAIN_DIALOG);
    const TemplateRead t = ReadTemplate(IDD_MAIN_DIALOG);
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.signature, 0xFFFF); // extended template
    // DS_SHELLFONT is two bits, DS_SETFONT and DS_FIXEDSYS, so the masked value is compared with
    // the whole constant; a test for non-zero would pass with only one of them set.
    EXPECT_EQ(t.style & DS_SHELLFONT, static_cast<DWORD>(DS_SHELLFONT));
    EXPECT_EQ(t.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(t.cx, 296);
    EXPECT_EQ(t.cy, 148);
    EXPECT_EQ(t.caption, L"Vantrel");
    EXPECT_EQ(t.font, L"MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    // A fatal check, because the loop below uses the index of t.items for source.controls as well.
    ASSERT_EQ(t.items.size(), source.controls.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const ControlTemplate& control = source.controls[i];
        const ItemRead& item = t.items[i];
        EXPECT_EQ(item.id, control.id) << i;
        EXPECT_EQ(item.classOrdinal, ControlClassOrdinal(control.kind)) << i;
        // WS_CHILD is expected in the template whether or not the control's own style names it,
        // since the controls are created as child windows of the dialog.
        EXPECT_EQ(item.style, control.style | WS_CHILD) << i;
        EXPECT_EQ(item.x, control.x) << i;
        EXPECT_EQ(item.y, control.y) << i;
        EXPECT_EQ(item.cx, control.cx) << i;
        EXPECT_EQ(item.cy, control.cy) << i;
    }
    // The order of the controls matters as well as their contents: the dialog manager creates them
    // in this order, which is also the tab order.
    EXPECT_EQ(t.items[0].title, L"Exit");
    EXPECT_EQ(t.items[0].classOrdinal, 0x0080); // button
    EXPECT_EQ(t.items[1].classOrdinal, 0x0081); // edit
}

TEST(Win32DialogTemplate, AboutBoxShowsIcon128FromTheResources)
{
    const TemplateRead t = ReadTemplate(IDD_ABOUT_DIALOG);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.caption, L"About Vantrel");
    EXPECT_EQ(t.items[0].classOrdinal, 0x0082); // static
    // The type of a static control is a number in the low bits and not a set of flags. SS_ICON is
    // 3, and SS_SIMPLE, 0x0B, contains the same two bits, so the whole type field is masked out
    // before comparing.
    EXPECT_EQ(t.items[0].style & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    // For an SS_ICON control the title names the icon resource to show, here by its ordinal, so
    // the title text stays empty.
    EXPECT_EQ(t.items[0].titleOrdinal, IDI_APP_ICON);
    EXPECT_EQ(t.items[1].title, L"Vantrel Version 1.0");
    EXPECT_EQ(t.items[2].id, IDOK);
}

// ------------------------------------------------------------ the programs' resources

// A program of the build, from the environment variable that names it (the
// build tree's path as Wine shows it), or "" when it names none.
std::wstring ProgramPath(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path)
        return std::wstring();
    std::wstring wide;
    // "/build/vantrel.exe" becomes "Z:\build\vantrel.exe", as Wine shows the root of the Unix file
    // system as drive Z:. "C:/build/vantrel.exe" only has its slashes turned. Characters are
    // widened one by one, which holds for ASCII paths.
    for (const char* c = path; *c; ++c)
        wide.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    return path[0] == '/' ? L"Z:" + wide : wide;
}

// A program's version resource and its other resources, read as Windows reads them.
class ProgramFile
{
public:
    // Empty `path`: nothing is read and Loaded() is false.
    void Load(const std::wstring& path)
    {
        DWORD ignored = 0;
        // The size is 0 when the file cannot be read or has no version resource; m_version then
        // stays empty, and HasVersion() is false. A failed read after that clears the buffer for
        // the same reason, so zeroed bytes do not pass for a resource.
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size > 0) {
            m_version.resize(size);
            if (!::GetFileVersionInfoW(path.c_str(), 0, size, m_version.data()))
                m_version.clear();
        }
        // Loaded as data, the program's code does not run and its imports are not resolved; the
        // handle serves to look up resources. This does not depend on the version resource: either
        // can be there without the other.
        m_module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    // The object owns the module handle. Pointers into the module's resources, and the handle that
    // Module() hands out, end with it.
    ~ProgramFile()
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }

    bool HasVersion() const { return !m_version.empty(); }
    HMODULE Module() const { return m_module; }

    // The block name is the language and code page in hexadecimal: 0409 is US English, 04e4 is
    // 1252, the same pair that Translation() returns as numbers. A missing string comes back as
    // "<missing>", so the failed comparison shows what was wrong.
    std::wstring Value(const std::wstring& name)
    {
        void* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(m_version.data(), (L"\\StringFileInfo\\040904e4\\" + name).c_str(), &value, &length))
            return L"<missing>";
        return std::wstring(static_cast<const wchar_t*>(value));
    }

    // The pointer returned points into m_version, so it holds only as long as this object and its
    // buffer do.
    const VS_FIXEDFILEINFO* Fixed()
    {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        return ::VerQueryValueW(m_version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ? fixed : nullptr;
    }

    // VerQueryValueW gives the length of this value in bytes, so it is divided by the size of a
    // WORD: one language and code page pair is 4 bytes, hence 2 elements.
    std::vector<WORD> Translation()
    {
        WORD* translation = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(m_version.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                              &length))
            return {};
        return std::vector<WORD>(translation, translation + length / sizeof(WORD));
    }

    std::string Manifest()
    {
        // Resource type 24 is RT_MANIFEST, and 1 is the id under which Windows looks for the
        // manifest of an executable.
        const HRSRC found = ::FindResourceW(m_module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        if (!found)
            return std::string();
        // The resource is plain bytes with no terminating zero, so the string is built with the
        // resource's size. LockResource needs no matching unlock.
        const char* data = static_cast<const char*>(::LockResource(::LoadResource(m_module, found)));
        return std::string(data, ::SizeofResource(m_module, found));
    }

private:
    std::vector<unsigned char> m_version;
    HMODULE m_module = nullptr;
};

// Both programs carry the same version, each under its own name.
struct ProgramVersionCase
{
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters and digits, as GoogleTest requires.
    const char* name;
    const char* variable; // the environment variable naming the program
    // Compared with InternalName as well as OriginalFilename; the two are expected to be equal.
    const wchar_t* originalFilename;
    const wchar_t* description;
};

class ProgramVersion : public ::testing::TestWithParam<ProgramVersionCase>
{
protected:
    void SetUp() override
    {
        const std::wstring path = ProgramPath(GetParam().variable);
        // An unset variable skips the test. A variable that is set to a program without a readable
        // version resource fails it, so a wrong path is not passed over.
        if (path.empty())
            GTEST_SKIP() << GetParam().variable << " names no program";
        m_program.Load(path);
        ASSERT_TRUE(m_program.HasVersion()) << "no version resource";
    }

    ProgramFile m_program;
};

TEST_P(ProgramVersion, ResourceCarriesEveryField)
{
    const VS_FIXEDFILEINFO* fixed = m_program.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags, 0u);

    EXPECT_EQ(m_program.Value(L"InternalName"), GetParam().originalFilename);
    EXPECT_EQ(m_program.Value(L"OriginalFilename"), GetParam().originalFilename);
    EXPECT_EQ(m_program.Value(L"FileDescription"), GetParam().description);
    EXPECT_EQ(m_program.Value(L"ProductName"), L"Vantrel");
    EXPECT_EQ(m_program.Value(L"CompanyName"), L"The Vantrel developers");
    EXPECT_EQ(m_program.Value(L"LegalCopyright"), L"Copyright (C) 2026 The Vantrel developers");
    EXPECT_EQ(m_program.Value(L"FileVersion"), L"1.0.0.1");
    EXPECT_EQ(m_program.Value(L"ProductVersion"), L"1.0.0.1");
    EXPECT_EQ(m_program.Translation(), (std::vector<WORD>{0x0409, 1252}));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersion,
                         ::testing::Values(ProgramVersionCase{"Dialog", "VANTREL_DIALOG_PROGRAM", L"Vantrel.exe",
                                                              L"Vantrel DICOM file set renamer"},
                                           ProgramVersionCase{"CommandLine", "VANTREL_CLI_PROGRAM", L"vantrel-cli.exe",
                                                              L"Vantrel DICOM file set renamer (command line)"}),
                         [](const ::testing::TestParamInfo<ProgramVersionCase>& param) {
                             return std::string(param.param.name);
                         });

// The dialog program's icon and manifest.
class ProgramResources : public ::testing::Test
{
protected:
    // Only the module is needed here, so a program without a version resource can still have its
    // icon and manifest tested.
    void SetUp() override
    {
        const std::wstring path = ProgramPath("VANTREL_DIALOG_PROGRAM");
        if (path.empty())
            GTEST_SKIP() << "VANTREL_DIALOG_PROGRAM names no program";
        m_program.Load(path);
        m_module = m_program.Module();
        ASSERT_NE(m_module, nullptr);
    }

    std::string Manifest() { return m_program.Manifest(); }

    ProgramFile m_program;
    // Borrowed from m_program, which frees it; it must not be freed here.
    HMODULE m_module = nullptr;
};

TEST_F(ProgramResources, IconGroup128HoldsNineImages)
{
    const HRSRC found = ::FindResourceW(m_module, MAKEINTRESOURCEW(IDI_APP_ICON), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    // An icon group starts with three WORDs: a reserved one, the type and the number of images, so
    // index 2 is the count.
    const auto* group = static_cast<const WORD*>(::LockResource(::LoadResource(m_module, found)));
    EXPECT_EQ(group[2], 9); // 48, 32 and 16 pixels, each in 16 colours, 256 colours and 24 bits
}

TEST_F(ProgramResources, ManifestAsksForVisualStylesPerMonitorDpiAndLongPaths)
{
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty());
    // The search is for the exact text, attribute order and spacing included, so a manifest that
    // says the same in another layout would fail here.
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    // The ">" before the name requires PerMonitorV2 to stand first in its element, ahead of any
    // fallback listed after it.
    EXPECT_NE(manifest.find(">PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

// ------------------------------------------------------------ the command line

// vantrel.exe has its own options and the help switch of Windows' commands;
// the toolkit takes none, so Qt's options are as unknown as any other.
TEST(Win32CommandLine, OwnOptionsAndTheHelpSwitchAnswerAnythingElseIsRefused)
{
    // `expected` is the text Describe() makes of the outcome. The cases set two refusals apart:
    // what starts with "-" is an unknown option, quoted whole with its "=value", and other words
    // are unexpected arguments, "/x" among them although "/?" is known.
    struct Case
    {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "dialog"},
        {{"/?"}, "help"},
        {{"--help"}, "help"},
        {{"-V"}, "version"},
        {{"-platform", "windows"}, "refused: unknown option '-platform'"},
        {{"-style=fusion"}, "refused: unknown option '-style=fusion'"},
        {{"C:\\Scans"}, "refused: unexpected argument 'C:\\Scans'"},
        {{"/x"}, "refused: unexpected argument '/x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ReadArguments(c.arguments)), c.expected) << Shown(c.arguments);
}

TEST(Win32CommandLine, HelpNamesTheHelpSwitchAndNoToolkitOptions)
{
    const std::string help = HelpText();
    // The line breaks on both sides make this match a whole line of the help, not a part of a
    // longer one.
    EXPECT_NE(help.find("\n  /?             the same as --help\n"), std::string::npos) << help;
    for (const char* other : {"-platform", "-style", "Qt", "Linux"})
        EXPECT_EQ(help.find(other), std::string::npos) << other << " in:\n" << help;
}

TEST(Win32CommandLine, RefusalWithoutStandardErrorIsABoxCaptionedVantrel)
{
    // The seams are shared by all tests in the process, so they are reset before and after: an
    // answer or a request left by one test would otherwise be counted in another.
    ResetDialogSeams();
    const CRenamerApp app; // names the box, as the program's does before it starts
    MessageBoxSeam::SetNextAnswer(IDOK);
    EXPECT_EQ(RefuseCommandLine("unexpected argument 'C:\\Scans'", false), 2);
    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    // The reason is passed in as a fragment, and the box shows it as a sentence: the first letter
    // is raised and a full stop added. The usage line goes into the details, apart from the text.
    EXPECT_EQ(boxes[0].text, "Unexpected argument 'C:\\Scans'.");
    EXPECT_EQ(boxes[0].details, "Usage: vantrel [--help] [--version]");
    EXPECT_EQ(boxes[0].caption, "Vantrel");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    ResetDialogSeams();
}

// ------------------------------------------------------------ the main dialog on real windows

class TestMainDialog : public RecordingMainDialog
{
public:
    HWND Item(int id) const { return GetDlgItem(id); }
    std::string Text(int id) const { return CWnd(GetDlgItem(id)).GetWindowText(); }
    bool Enabled(int id) const { return ::IsWindowEnabled(GetDlgItem(id)) != 0; }
    // The message is sent, not posted, so the call returns only when the handler is done; after a
    // click on "Rename" the whole run is over. It goes straight to the dialog and does not itself
    // ask whether the button is enabled.
    void Click(int id) { SendMessage(WM_COMMAND, MakeCommandParam(id, BN_CLICKED), 0); }
};

// Each test gets a fresh main dialog on the screen, the application object
// that names message boxes, and seams with nothing queued.
class Win32MainDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the seams are emptied first, and the application object exists before
        // the dialog is created.
        ResetDialogSeams();
        m_app = std::make_unique<CRenamerApp>();
        m_app->InitApplication();
        dialog = std::make_unique<TestMainDialog>();
        dialog->Create();
        // GoogleTest still calls TearDown after a skip, so a dialog without a window is cleaned up
        // in the same way.
        if (!dialog->m_hWnd)
            GTEST_SKIP() << "no window: Wine has no display here (run through dialog-on-xvfb.sh)";
        ::ShowWindow(dialog->m_hWnd, SW_SHOW);
        m_app->m_pMainWnd = dialog.get();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window goes while the application object still exists.
        // Resetting the seams last drops answers that a failed test queued and did not use.
        dialog.reset();
        m_app.reset();
        ResetDialogSeams();
    }

    std::unique_ptr<CRenamerApp> m_app;
    std::unique_ptr<TestMainDialog> dialog;
};

TEST_F(Win32MainDialog, StartsEmptyWithRenameAndOptionsDisabledAndFocusOnExit)
{
    EXPECT_EQ(dialog->Text(IDC_SOURCE_FOLDER), "");
    EXPECT_EQ(dialog->Text(IDC_DEST_FOLDER), "");
    EXPECT_EQ(dialog->Text(IDC_STATUS), ""); // not the template's "Idle..."
    for (int id : {IDC_RENAME, IDC_USE_DATE, IDC_DELETE_SOURCE})
        EXPECT_FALSE(dialog->Enabled(id)) << id;
    // The Exit button has the id IDOK, so Enter right after the start leaves the program and does
    // not start anything.
    EXPECT_EQ(::GetFocus(), dialog->Item(IDOK));
}

TEST_F(Win32MainDialog, SystemMenuEndsWithSeparatorAndAboutEntry)
{
    // FALSE asks for the window's own copy of the system menu, the one the dialog added its entry
    // to. TRUE would put the default menu back and remove that entry.
    CMenu menu(::GetSystemMenu(dialog->m_hWnd, FALSE));
    const int count = menu.GetMenuItemCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(menu.GetMenuItemID(count - 2), 0);
    EXPECT_EQ(menu.GetMenuItemID(count - 1), static_cast<int>(IDM_ABOUT));
    EXPECT_EQ(menu.GetMenuString(count - 1), LoadResourceString(IDS_ABOUT_MENU));
}

// Windows keeps the low four bits of a system command for itself, so a command is compared after
// masking with 0xFFF0: 16 to 31 all give 16, and 32 gives 32, which is another command.
TEST_F(Win32MainDialog, SystemCommands16To31OpenTheAboutBoxOneAtATime)
{
    std::vector<int> opened;
    for (unsigned command = 16; command <= 31; ++command) {
        // One answer is queued for each command. It runs while the box is a real window, which is
        // why its position and owner can be checked inside, and its return value is the box's
        // result.
        CDialog::SetNextModalAnswer([&opened, this](CDialog& box) {
            opened.push_back(box.Template().id);
            // Centred over the main dialog, which owns it.
            RECT inner{};
            RECT outer{};
            ::GetWindowRect(box.m_hWnd, &inner);
            ::GetWindowRect(dialog->m_hWnd, &outer);
            EXPECT_EQ(::GetWindow(box.m_hWnd, GW_OWNER), dialog->m_hWnd);
            // left + right is twice the centre, so a difference of 2 allows the centres to be one
            // pixel apart. A box 201 wide over a dialog from 0 to 400 may lie at 99 to 300: the
            // sums are 399 and 400.
            EXPECT_NEAR(inner.left + inner.right, outer.left + outer.right, 2);
            EXPECT_NEAR(inner.top + inner.bottom, outer.top + outer.bottom, 2);
            return IDOK;
        });
        dialog->SendMessage(WM_SYSCOMMAND, command, 0);
    }
    // Sixteen entries of the same id show that no command was ignored and none opened a second box
    // or another dialog.
    EXPECT_EQ(opened, std::vector<int>(16, IDD_ABOUT_DIALOG));
    CDialog::ResetModalAnswers();
    dialog->SendMessage(WM_SYSCOMMAND, 32, 0); // not the About entry: the system's own handling
    EXPECT_EQ(opened.size(), 16u);
}

TEST_F(Win32MainDialog, StatusLineShowsEveryStatusTextWhole)
{
    const HWND status = dialog->Item(IDC_STATUS);
    RECT client{};
    ::GetClientRect(status, &client);
    const HDC dc = ::GetDC(status);
    // A fresh device context has the system's default font, so the control's own font is selected
    // before measuring; otherwise the widths would be those of another font. The previous font is
    // put back before the context is released.
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(status, WM_GETFONT, 0, 0)));
    for (const std::wstring text : {L"Working...", L"Working... (file 99999/100000)", L"DONE!",
                                    L"DONE!  Could not remove source files/folders."}) {
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // The left edge of a client rectangle is 0, so its right edge is the width available to
        // the text.
        EXPECT_LE(extent.cx, client.right) << std::string(text.begin(), text.end());
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(status, dc);

    // Fitting the control is not enough if the control itself sticks out of the dialog.
    // GetWindowRect gives screen coordinates, so both corners are mapped into the dialog's client
    // area before they are compared with it.
    RECT placed{};
    RECT inside{};
    ::GetWindowRect(status, &placed);
    ::MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
    ::GetClientRect(dialog->m_hWnd, &inside);
    EXPECT_GE(placed.left, inside.left);
    EXPECT_LE(placed.right, inside.right);
}

TEST_F(Win32MainDialog, PickedFileSetIsRenamedInPlaceWithTheLinuxNames)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    // The run renames files, so it works on a copy and the fixture itself stays as it is for the
    // other tests.
    fixtures::CopyPydicomFileSet(set);

    // Queued before the click, because the click returns only after the picker has been asked.
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    const std::vector<FolderPickerRequest> picked = FolderPickerSeam::TakeRequests();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].title, "Select a DICOM folder...");
    EXPECT_FALSE(picked[0].newFolderButton);
    EXPECT_EQ(dialog->Text(IDC_SOURCE_FOLDER), set);
    // Choosing the source fills in the destination as well, so "Rename" without a further choice
    // works in place.
    EXPECT_EQ(dialog->Text(IDC_DEST_FOLDER), set);
    for (int id : {IDC_RENAME, IDC_USE_DATE, IDC_DELETE_SOURCE})
        EXPECT_TRUE(dialog->Enabled(id)) << id;

    // The next picker opens on the folder chosen last, and only the
    // destination picker may make a folder.
    FolderPickerSeam::SetNextAnswer(""); // cancelled
    dialog->Click(IDC_BROWSE_DEST);
    const std::vector<FolderPickerRequest> destination = FolderPickerSeam::TakeRequests();
    ASSERT_EQ(destination.size(), 1u);
    EXPECT_EQ(destination[0].initialFolder, set);
    EXPECT_TRUE(destination[0].newFolderButton);
    // Cancelling the picker leaves the field as it was.
    EXPECT_EQ(dialog->Text(IDC_DEST_FOLDER), set);

    dialog->Click(IDC_RENAME);
    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    for (const fixtures::PydicomImage& image : fixtures::kPydicomImages)
        EXPECT_TRUE(wintest::Exists(set + "/" + image.name)) << image.name;
    ASSERT_FALSE(dialog->statuses.empty());
    EXPECT_EQ(dialog->statuses.front(), engine::statustexts::kWorking);
    // `statuses` is the record of what the run reported, in order; the text on the real control
    // has to be the last of them.
    EXPECT_EQ(dialog->Text(IDC_STATUS), dialog->statuses.back());
}

TEST_F(Win32MainDialog, FolderWithoutDicomDirIsRefusedInABoxCaptionedVantrel)
{
    fixtures::TempDir temp;
    FolderPickerSeam::SetNextAnswer(temp.Path());
    MessageBoxSeam::SetNextAnswer(IDOK);
    dialog->Click(IDC_BROWSE_SOURCE);
    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No DICOMDIR file in the source path.");
    EXPECT_EQ(boxes[0].caption, "Vantrel");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    // The refused folder does not reach the field, so the dialog is left as it was at the start.
    EXPECT_EQ(dialog->Text(IDC_SOURCE_FOLDER), "");
    EXPECT_FALSE(dialog->Enabled(IDC_RENAME));
}

// What the user clicks and types while a run works is dropped when it ends;
// painting and the program's own messages are kept.
TEST_F(Win32MainDialog, InputQueuedDuringARunIsDroppedWhenItEnds)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);

    // Taken from the range above WM_APP, which Windows leaves to applications, so it cannot be
    // confused with a system message when the queue is counted.
    constexpr UINT kOwnMessage = WM_APP + 7;
    bool posted = false;
    dialog->onStatus = [&](const std::string&) {
        // The callback runs at each status text, but the input must be queued once, at the first
        // of them, while the run is still working.
        if (posted)
            return;
        posted = true;
        // Both buttons get a full click: one kept on "Rename" would start a second run, and one
        // kept on IDOK would close the dialog, as would the Enter key and the click on the frame's
        // close button posted below.
        for (int id : {IDC_RENAME, IDOK}) {
            ::PostMessageW(dialog->Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            ::PostMessageW(dialog->Item(id), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        ::PostMessageW(dialog->Item(IDOK), WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessageW(dialog->m_hWnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
        ::PostMessageW(dialog->m_hWnd, kOwnMessage, 0, 0);
    };
    dialog->Click(IDC_RENAME);
    ASSERT_TRUE(posted);

    // Wine may synthesise a mouse move of its own meanwhile; no click, key
    // or frame click of the user's may be left.
    std::vector<UINT> left;
    // With no window given, PeekMessageW takes messages for every window of this thread. They are
    // removed and not dispatched, so looking at them cannot set off what they ask for.
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        left.push_back(message.message);
    for (UINT input : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_NCLBUTTONDOWN})
        EXPECT_EQ(std::count(left.begin(), left.end(), input), 0) << "message " << input << " was kept";
    // Exactly one: the program's own message was neither dropped with the input nor delivered
    // during the run.
    EXPECT_EQ(std::count(left.begin(), left.end(), kOwnMessage), 1);
    EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));
}

// The source folder given as the destination in other letters is the
// source folder (Windows finds a folder in any letter case): its images are
// renamed in place, not copied beside the originals.
TEST_F(Win32MainDialog, SourceFolderInOtherLettersIsRenamedInPlace)
{
    fixtures::TempDir temp;
    const std::string set = temp / "casex";
    fixtures::CopyPydicomFileSet(set);
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    // Written straight into the field, as if typed, so the text keeps its other letter case:
    // "CaseX" against the source's "casex".
    CWnd(dialog->Item(IDC_DEST_FOLDER)).SetWindowText(temp / "CaseX");
    dialog->Click(IDC_RENAME);

    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    for (const fixtures::PydicomImage& image : fixtures::kPydicomImages) {
        EXPECT_TRUE(wintest::Exists(set + "/" + image.name)) << image.name;
        // "Delete source" is not chosen here, so a run into a different folder would leave the
        // originals. That they are gone shows the two spellings were taken as one folder.
        EXPECT_FALSE(wintest::Exists(set + "/" + image.fileId)) << image.fileId << " was copied, not moved";
    }
}

// An empty Destination field would put the images into the root of the
// drive: "Rename" runs nothing and says why.
TEST_F(Win32MainDialog, EmptyDestinationRunsNothingAndSaysWhy)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    CWnd(dialog->Item(IDC_DEST_FOLDER)).SetWindowText("");
    MessageBoxSeam::SetNextAnswer(IDOK);
    dialog->Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, DialogTexts::kNoDestination);
    EXPECT_EQ(boxes[0].caption, "Vantrel");
    // No status at all, not even "Working...": the refusal comes before the run starts.
    EXPECT_TRUE(dialog->statuses.empty());
    for (const fixtures::PydicomImage& image : fixtures::kPydicomImages) {
        EXPECT_TRUE(wintest::Exists(set + "/" + image.fileId)) << image.fileId;
        // An empty destination joined with a file name would give a path such as "\name", the root
        // of the current drive, so that is where a stray image is looked for.
        EXPECT_FALSE(wintest::Exists("\\" + std::string(image.name))) << image.name;
    }
}

// "Rename" refused after a run: the status line no longer shows what that
// run ended on.
TEST_F(Win32MainDialog, RefusedRenameClearsTheLastRunsStatusLine)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    dialog->Click(IDC_RENAME);
    ASSERT_FALSE(dialog->Text(IDC_STATUS).empty());
    // Kept to compare with after the second click: the refused "Rename" must clear the line
    // without adding a status to the record, since no run took place.
    const std::size_t statusesOfTheRun = dialog->statuses.size();

    CWnd(dialog->Item(IDC_DEST_FOLDER)).SetWindowText("");
    MessageBoxSeam::SetNextAnswer(IDOK);
    dialog->Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, DialogTexts::kNoDestination);
    EXPECT_EQ(dialog->Text(IDC_STATUS), "");
    EXPECT_EQ(dialog->statuses.size(), statusesOfTheRun);
}

// The texts of a process's message box, once it shows one: its caption,
// then the text of each of its static controls.
std::vector<std::wstring> BoxTextsOf(DWORD processId)
{
    // EnumWindows takes a plain function pointer, so its lambda cannot capture anything. The
    // process id goes in and the window comes out through this struct, whose address is passed as
    // the LPARAM.
    struct Search
    {
        DWORD processId;
        HWND box;
    } search{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* found = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            // Longer class names are cut to 15 characters, which does no harm: the two names
            // compared in this function have six each, so a cut name cannot equal them.
            wchar_t className[16] = {};
            ::GetClassNameW(window, className, 16);
            // "#32770" is the window class of dialog boxes, message boxes included. A box not yet
            // visible is passed over and left for the caller's next try. TRUE goes on to the next
            // window, and FALSE below ends the search.
            if (owner != found->processId || std::wstring(className) != L"#32770" || !::IsWindowVisible(window))
                return TRUE;
            found->box = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.box)
        return {};
    std::vector<std::wstring> texts;
    const auto textOf = [](HWND window) {
        // GetWindowTextW needs room for the terminating zero, which the length does not count: a
        // caption of 7 characters gets a buffer of 8, and the text is then cut to the 7 it reports
        // as copied.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    };
    texts.push_back(textOf(search.box));
    for (HWND child = ::GetWindow(search.box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        // A static control without text, such as one that holds just an icon, adds nothing to the
        // list.
        if (std::wstring(className) == L"Static" && !textOf(child).empty())
            texts.push_back(textOf(child));
    }
    ::PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    // The texts were collected before the box was told to close. That message is posted, so this
    // function does not wait for the other process; the caller has to wait for its end.
    return texts;
}

// vantrel.exe started from the desktop, with no console to attach to and no
// standard streams: an argument it does not know is said in an error box,
// and the program ends with the usage error's status once the box is closed.
TEST_F(Win32MainDialog, UnknownArgumentFromTheDesktopIsRefusedInABox)
{
    const std::wstring program = ProgramPath("VANTREL_DIALOG_PROGRAM");
    ASSERT_FALSE(program.empty()) << "VANTREL_DIALOG_PROGRAM names no program";
    // As from Explorer: no console of the parent's to share.
    ::FreeConsole();
    // CreateProcessW may write to the command line, so it is a modifiable string and not a
    // literal. The quotes keep a program path with spaces in one piece.
    std::wstring commandLine = L"\"" + program + L"\" --bogus";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The handles are null because `startup` is zero-initialised; without this flag they would be
    // ignored and the program could get standard streams in another way.
    startup.dwFlags = STARTF_USESTDHANDLES; // and every one of them null
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                 nullptr, &startup, &process));
    std::vector<std::wstring> texts;
    // The box is polled for about two minutes at most, 1200 tries of 100 ms. Waiting on the
    // process is also the pause between tries, and a program that ends without a box stops the
    // loop early.
    for (int tries = 0; texts.empty() && tries < 1200; ++tries) {
        texts = BoxTextsOf(process.dwProcessId);
        if (texts.empty() && ::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break;
    }
    const bool ended = ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    // A program that hangs is ended here, so it does not outlive the test. Its status 99 differs
    // from the expected 2.
    if (!ended)
        ::TerminateProcess(process.hProcess, 99);
    // The status is read and the handles are closed before the assertions, because a failing
    // ASSERT leaves the function at once.
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    ASSERT_FALSE(texts.empty()) << "no box; the program ended with status " << status;
    // The caption comes first, then one static control with the text and, after a blank line, the
    // usage, which the seam reports separately as details.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Vantrel", L"Unknown option '--bogus'.\n\n"
                                                            L"Usage: vantrel [--help] [--version]"}));
    EXPECT_TRUE(ended) << "the program did not end when its box was closed";
    EXPECT_EQ(status, 2u);
}

// After "No images found" the status line no longer reads "Working...".
TEST_F(Win32MainDialog, NoImagesFoundClearsTheStatusLine)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    // Only the DICOMDIR is replaced; the image files stay in the folder. The run still finds
    // nothing to do, so it goes by the directory's records and not by the files present.
    fixtures::WriteBytes(set + "/DICOMDIR",
                         fixtures::ReadBytes(std::string(fixtures::kPydicomDicomDirTests) + "/DICOMDIR-empty.dcm"));
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    MessageBoxSeam::SetNextAnswer(IDOK);
    dialog->Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, engine::messages::kNothingToTransfer);
    // Exactly two statuses: the run starts, finds nothing and clears the line itself. This differs
    // from a missing destination, where nothing is recorded.
    EXPECT_EQ(dialog->statuses, (std::vector<std::string>{engine::statustexts::kWorking, ""}));
    EXPECT_EQ(dialog->Text(IDC_STATUS), "");
}

// A name already taken in the set's folder keeps the run from starting: one
// box, nothing renamed, and the status line cleared.
TEST_F(Win32MainDialog, TakenNameKeepsTheRunFromStartingInOneBox)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    // Written with a backslash because the expected message below quotes this path exactly as the
    // program builds it.
    const std::string taken = set + "\\" + fixtures::kPydicomImages[1].name;
    fixtures::WriteBytes(taken, "not to be replaced");
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    MessageBoxSeam::SetNextAnswer(IDOK);
    dialog->Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "1 of 31 destination names are taken.\nThe first is " + taken + ".\nNothing was copied or moved.");
    EXPECT_EQ(dialog->statuses, (std::vector<std::string>{engine::statustexts::kWorking, ""}));
    EXPECT_EQ(dialog->Text(IDC_STATUS), "");
    // The file in the way still has its own content, so it was not overwritten by the image that
    // wanted its name.
    EXPECT_EQ(fixtures::ReadBytes(taken), "not to be replaced");
    for (std::size_t index = 0; index < std::size(fixtures::kPydicomImages); ++index) {
        // The second image's name exists by design and is left out. The first image comes before
        // it and must not be renamed either, which shows that the names are checked before the
        // first move.
        if (index != 1) {
            EXPECT_FALSE(wintest::Exists(set + "/" + fixtures::kPydicomImages[index].name)) << index;
        }
    }
}

// A move stopped after its third image is finished by "Rename" again.
TEST_F(Win32MainDialog, StoppedMoveIsFinishedByRenamingAgain)
{
    fixtures::TempDir temp;
    const std::string set = temp / "set";
    fixtures::CopyPydicomFileSet(set);
    // Builds the state that a stopped move leaves: the first three images are under their new
    // names and their originals are gone, while the rest are untouched.
    for (std::size_t index = 0; index < 3; ++index) {
        std::string path = fixtures::kPydicomImages[index].fileId;
        fixtures::WriteBytes(set + "\\" + fixtures::kPydicomImages[index].name, fixtures::ReadBytes(set + "\\" + path));
        ASSERT_EQ(::_wunlink(std::filesystem::u8path(set + "\\" + path).c_str()), 0) << path;
    }
    FolderPickerSeam::SetNextAnswer(set);
    dialog->Click(IDC_BROWSE_SOURCE);
    dialog->Click(IDC_RENAME);

    // The three names already exist but are not refused as taken. Unlike in the test above, their
    // originals are missing, so they count as images already moved and the run goes on with the
    // others.
    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    for (const fixtures::PydicomImage& image : fixtures::kPydicomImages) {
        EXPECT_TRUE(wintest::Exists(set + "/" + image.name)) << image.name;
        EXPECT_FALSE(wintest::Exists(set + "\\" + image.fileId)) << image.fileId;
    }
}

} // namespace
