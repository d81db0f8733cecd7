// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Handles.h"

#include <string>

class CWnd;

// The application object: initialises the common controls and starts the
// program's user interface in InitInstance. Exactly one exists.
class CWinApp
{
public:
    // `appName` names the program to its user: the caption of every message
    // box. Without one, the executable's file name without extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Settles the program's name. Done by Run.
    virtual void InitApplication();

    // Sets up the user interface. Returning false ends the program without
    // entering a message loop of the application's own.
    virtual bool InitInstance();

    // The version the application reports; the version resource carries it
    // for Windows itself.
    void SetAppVersion(const std::string& version) { m_version = version; }
    const std::string& AppVersion() const { return m_version; }

    // Keeps the key's name; nothing is read from or stored under it.
    void SetRegistryKey(const std::string& key) { m_registryKey = key; }
    const std::string& RegistryKey() const { return m_registryKey; }

    // Icon `id` of the program's resources at the system's standard icon size.
    HICON LoadIcon(int id) const;

    // Starts the program: initialises the common controls (visual styles),
    // runs InitInstance and, if it returns true, the message loop. Returns
    // the process exit code.
    int Run(int& argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName; // empty until Run or InitApplication knows the executable's name

private:
    std::string m_registryKey;
    std::string m_version;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Icon `id` of the program's resources at the system's standard icon size
// (LoadIconW); the icon is shared and never destroyed.
HICON LoadAppIcon(int id);
// The module whose resources the dialogs and icons come from: the program.
HINSTANCE AfxGetInstanceHandle();
