// SPDX-License-Identifier: BSD-3-Clause
#include "WinApp.h"

#include "TextConvert.h"
#include "Win32.h"

namespace {

CWinApp* g_application = nullptr;

std::string ProgramName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return ToUtf8(name);
}

} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    g_application = this;
}

CWinApp::~CWinApp()
{
    if (g_application == this)
        g_application = nullptr;
}

void CWinApp::InitApplication()
{
    if (m_pszAppName.empty())
        m_pszAppName = ProgramName();
}

bool CWinApp::InitInstance()
{
    return true;
}

HICON CWinApp::LoadIcon(int id) const
{
    return LoadAppIcon(id);
}

int CWinApp::Run(int&, char**)
{
    // Version 6 of the common controls (the manifest asks for it) draws the
    // controls in the system's visual style.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    // A run works inside a click and reads no messages; after five seconds
    // Windows would cover the dialog with a frozen "Not Responding" copy,
    // and the progress the run paints would no longer be seen.
    ::DisableProcessWindowsGhosting();
    InitApplication();

    if (InitInstance()) {
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    }
    m_pMainWnd = nullptr;
    return 0;
}

CWinApp* AfxGetApp()
{
    return g_application;
}

CWnd* AfxGetMainWnd()
{
    return g_application ? g_application->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return ::GetModuleHandleW(nullptr);
}

HICON LoadAppIcon(int id)
{
    return ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id));
}
