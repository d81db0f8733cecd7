// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

#include <string>

// The application object: starts the toolkit and the program's user
// interface in InitInstance. Exactly one exists.
class CWinApp
{
public:
    // `appName` names the program to its user: the caption of every message
    // box. Without one, the executable's file name without extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Settles the program's name and gives it to the toolkit. Done by Run.
    virtual void InitApplication();

    // Sets up the user interface. Returning false ends the program without
    // entering an event loop of the application's own.
    virtual bool InitInstance();

    // The version the application reports.
    void SetAppVersion(const std::string& version);
    const std::string& AppVersion() const { return m_version; }

    // Keeps the key's name; nothing is read from or stored under it.
    void SetRegistryKey(const std::string& key) { m_registryKey = key; }
    const std::string& RegistryKey() const { return m_registryKey; }

    // Icon `id` of the program's resources at the system's standard icon size.
    HICON LoadIcon(int id) const;

    // Starts the program: starts the toolkit (where it cannot start, says
    // why and fails), runs InitInstance and, if it returns true, the event
    // loop. Returns the process exit code.
    int Run(int& argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName; // as constructed; else the executable's name once InitApplication has run

private:
    std::string m_registryKey;
    std::string m_version;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Icon `id` of the program's resources at the system's standard icon size;
// the icon is shared and lives as long as the program.
HICON LoadAppIcon(int id);

// Why the program cannot show a window here, or empty when it can try.
std::string MissingDisplayReason();

// The toolkit's own command-line options, which Run passes on to it: Qt's
// standard ones (-platform NAME, -style=NAME, -reverse...); Win32 has none.
// How many arguments from argv[index] on make one of them: 0 when
// argv[index] is none of them, -1 when it is one whose value is missing.
int ToolkitOptionArguments(int argc, char** argv, int index);

// What a program's help says of those options, or empty where there are none.
std::string ToolkitOptionsHelp();
