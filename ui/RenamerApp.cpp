// SPDX-License-Identifier: BSD-3-Clause
#include "RenamerApp.h"

#include "MainDialog.h"

#include "dialog/MessageBox.h"
#include "dialog/WinTypes.h"
#include "engine/RenameService.h"
#include "res/VersionInfo.h"

// Message boxes carry the program's name, whatever the executable is called.
CRenamerApp::CRenamerApp() : CWinApp(VersionInfo::kProductName)
{
}

CRenamerApp::~CRenamerApp() = default;

bool CRenamerApp::InitInstance()
{
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");
    SetAppVersion(VersionInfo::kProductVersion);

    engine::RenameService::ConfigureToolkitLogging(engine::ToolkitMessages::Errors);
    std::string problem;
    if (!engine::RenameService::ToolkitReady(problem)) {
        AfxMessageBox(problem, win::MB_OK | win::MB_ICONERROR);
        return false;
    }

    CMainDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false; // the program ends; no event loop of its own
}
