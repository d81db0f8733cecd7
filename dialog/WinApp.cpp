// SPDX-License-Identifier: BSD-3-Clause
// The application object's life and start-up; the toolkit's part is the
// backend's (toolkit::StartApplication and its companions).
#include "dialog/WinApp.h"

#include "dialog/Toolkit.h"

namespace {

// Keeps the pointer to the current application object and runs its life. The CWinApp constructor
// registers the object, and Run starts the toolkit, names the application, calls InitInstance and
// enters the event loop only if that returned true. AfxGetMainWnd reads the main window through
// the same pointer.
CWinApp* g_application = nullptr;

} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    g_application = this;
}

CWinApp::~CWinApp()
{
    // A CWinApp constructed later may have replaced this one; its registration must stay.
    if (g_application == this)
        g_application = nullptr;
}

void CWinApp::InitApplication()
{
    if (m_pszAppName.empty())
        m_pszAppName = toolkit::ProgramName();
    toolkit::SetApplicationName(m_pszAppName);
}

bool CWinApp::InitInstance()
{
    return true;
}

void CWinApp::SetAppVersion(const std::string& version)
{
    m_version = version;
    toolkit::SetApplicationVersion(version);
}

HICON CWinApp::LoadIcon(int id) const
{
    return LoadAppIcon(id);
}

int CWinApp::Run(int& argc, char** argv)
{
    int exitCode = 0;
    const std::unique_ptr<toolkit::Application> application = toolkit::StartApplication(argc, argv, exitCode);
    // Without an application object the status is whatever StartApplication left in exitCode.
    if (!application)
        return exitCode;
    InitApplication();
    if (InitInstance())
        exitCode = application->Exec();
    // From here AfxGetMainWnd returns null.
    m_pMainWnd = nullptr;
    return exitCode;
}

CWinApp* AfxGetApp()
{
    return g_application;
}

CWnd* AfxGetMainWnd()
{
    return g_application ? g_application->m_pMainWnd : nullptr;
}
