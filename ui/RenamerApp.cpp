#include "RenamerApp.h"

#include "MainDialog.h"

#include "engine/RenameService.h"
#include "dialog/qt/MessageBox.h"
#include "dialog/qt/WinTypes.h"
#include "res/VersionInfo.h"

#include <QApplication>

// Message boxes carry the program's name, whatever the executable is called.
CRenamerApp::CRenamerApp() : CWinApp(VersionInfo::kProductName) {}

CRenamerApp::~CRenamerApp() = default;

bool CRenamerApp::InitInstance()
{
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");
    QApplication::setApplicationVersion(QString::fromUtf8(VersionInfo::kProductVersion));

    RenameService::ConfigureToolkitLogging(false);
    std::string problem;
    if (!RenameService::ToolkitReady(problem)) {
        AfxMessageBox(problem, win::MB_OK | win::MB_ICONERROR);
        return false;
    }

    CMainDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false; // the program ends; no event loop of its own
}
