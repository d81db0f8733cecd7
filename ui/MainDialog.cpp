// SPDX-License-Identifier: BSD-3-Clause
#include "MainDialog.h"
#include "DialogTexts.h"

#include "AboutDialog.h"

#include "dialog/DiscardInput.h"
#include "dialog/MessageBox.h"
#include "dialog/WinApp.h"
#include "engine/Messages.h"
#include "engine/StatusTexts.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "res/StringTable.h"

#include <cstdio>

namespace {

constexpr const char* kPickerTitle = "Select a DICOM folder...";

} // namespace

CMainDialog::CMainDialog(CWnd* parent)
    : CDialog(*FindDialogTemplate(IDD_MAIN_DIALOG), parent), m_hIcon(LoadAppIcon(IDI_APP_ICON))
{
}

CMainDialog::~CMainDialog() = default;

BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BROWSE_SOURCE, &CMainDialog::OnBrowseSource)
    ON_BN_CLICKED(IDC_BROWSE_DEST, &CMainDialog::OnBrowseDest)
    ON_BN_CLICKED(IDC_RENAME, &CMainDialog::OnRename)
END_MESSAGE_MAP()

void CMainDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SOURCE_FOLDER, m_sourceFolder);
    DDX_Text(pDX, IDC_DEST_FOLDER, m_destFolder);
    DDX_Control(pDX, IDC_RENAME, m_renameButton);
    DDX_Text(pDX, IDC_STATUS, m_status);
    DDX_Check(pDX, IDC_USE_DATE, m_useDate);
    DDX_Control(pDX, IDC_USE_DATE, m_useDateCheck);
    DDX_Control(pDX, IDC_DELETE_SOURCE, m_deleteSourceCheck);
    DDX_Check(pDX, IDC_DELETE_SOURCE, m_deleteSource);
}

bool CMainDialog::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The About entry at the end of the system menu, after a separator.
    if (CMenu* systemMenu = GetSystemMenu(false)) {
        const std::string aboutText = LoadResourceString(IDS_ABOUT_MENU);
        if (!aboutText.empty()) {
            systemMenu->AppendMenu(win::MF_SEPARATOR);
            systemMenu->AppendMenu(win::MF_STRING, IDM_ABOUT, aboutText);
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    return true;
}

void CMainDialog::OnSysCommand(unsigned id, long)
{
    if ((id & win::SC_COMMAND_MASK) == IDM_ABOUT) {
        CAboutDialog about;
        about.DoModal();
    } else {
        Default();
    }
}

int CMainDialog::IconOffset(int clientExtent, int iconExtent)
{
    return (clientExtent - iconExtent + 1) / 2;
}

void CMainDialog::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        dc.EraseIconBackground();
        const int iconWidth = GetSystemMetrics(win::SM_CXICON);
        const int iconHeight = GetSystemMetrics(win::SM_CYICON);
        CRect client;
        GetClientRect(&client);
        const int x = IconOffset(client.Width(), iconWidth);
        const int y = IconOffset(client.Height(), iconHeight);
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HICON CMainDialog::OnQueryDragIcon()
{
    return m_hIcon;
}

int CMainDialog::BrowseCallback(FolderPicker& picker, unsigned message, long, const void* data)
{
    if (message == win::BFFM_INITIALIZED && data)
        picker.SetSelection(static_cast<const char*>(data));
    return 0;
}

std::string CMainDialog::BrowseForFolder(bool destination)
{
    BrowseInfo info;
    info.owner = this;
    info.title = kPickerTitle;
    info.flags = win::BIF_RETURNONLYFSDIRS | win::BIF_DONTGOBELOWDOMAIN | win::BIF_STATUSTEXT | win::BIF_NEWDIALOGSTYLE;
    if (!destination)
        info.flags |= win::BIF_NONEWFOLDERBUTTON;
    info.callback = &CMainDialog::BrowseCallback;
    info.data = m_lastFolder.empty() ? nullptr : m_lastFolder.c_str();

    std::string folder = BrowseForFolderPath(info);
    if (folder.empty())
        return std::string();
    m_lastFolder = folder;
    return folder;
}

bool CMainDialog::HasDicomDir(const std::string& folder, std::string* dicomDirPath)
{
    // Also finds "dicomdir" or "DICOMDIR;1" on a CD mounted without Rock
    // Ridge; a folder of that name does not count.
    const std::string path = engine::RenameService::FindDicomDir(folder);
    if (path.empty())
        return false;
    if (dicomDirPath)
        *dicomDirPath = path;
    return true;
}

void CMainDialog::OnBrowseSource()
{
    const std::string folder = BrowseForFolder(false);
    if (folder.empty())
        return;
    std::string dicomDirPath;
    if (!HasDicomDir(folder, &dicomDirPath)) {
        AfxMessageBox(engine::messages::kNoDicomDir, win::MB_OK | win::MB_ICONERROR, this);
        return;
    }
    m_sourceFolder = folder;
    m_destFolder = folder;
    m_dicomDirPath = dicomDirPath;
    UpdateData(false);
    m_renameButton.EnableWindow(true);
    m_useDateCheck.EnableWindow(true);
    m_deleteSourceCheck.EnableWindow(true);
}

void CMainDialog::OnBrowseDest()
{
    const std::string folder = BrowseForFolder(true);
    if (!folder.empty())
        m_destFolder = folder;
    UpdateData(false);
}

void CMainDialog::OnRename()
{
    UpdateData(true);

    // The run reads the DICOMDIR of the source folder as the field shows it,
    // checked as a picked folder is: a folder typed over a picked one must
    // not be renamed with the other folder's DICOMDIR, nor have that deleted.
    RunSettings settings;
    settings.m_sourceFolder = m_sourceFolder;
    settings.m_destFolder = m_destFolder;
    settings.m_useDate = m_useDate != 0;
    settings.m_deleteSource = m_deleteSource != 0;
    std::string problem;
    if (!engine::RenameService::MakeSettings(settings, problem)) {
        RefuseRun(problem);
        return;
    }
    // An empty folder text joined to a name is a path in the root of the
    // file system (or of the drive): the images would land there unasked.
    if (m_destFolder.empty()) {
        RefuseRun(DialogTexts::kNoDestination);
        return;
    }
    m_dicomDirPath = settings.m_dicomDirPath;

    // The run processes no input; what is clicked or typed meanwhile is
    // dropped when it ends instead of being carried out after it.
    const DiscardInputScope busy;
    ShowStatus(engine::statustexts::kWorking);
    m_job.Run(settings, *this);
}

void CMainDialog::RefuseRun(const std::string& why)
{
    // The status line tells of the last run; left standing behind the box
    // and after it, it would read as the outcome of this click.
    m_status.clear();
    UpdateData(false);
    AfxMessageBox(why, win::MB_OK | win::MB_ICONERROR, this);
}

void CMainDialog::ShowStatus(const std::string& text)
{
    m_status = text;
    UpdateData(false);
    UpdateWindow(); // shown before the run goes on, with no input processed
}

std::string CMainDialog::DateOptionName() const
{
    return DialogTexts::kDateOptionName;
}

void CMainDialog::ShowError(const std::string& text, const std::string& details)
{
    // A run that ends before its first file (no images found) is working no
    // more: the status line must not say so behind the box or after it.
    if (m_status == engine::statustexts::kWorking)
        ShowStatus(std::string());
    AfxMessageBox(text, win::MB_OK | win::MB_ICONERROR, this, details);
}
