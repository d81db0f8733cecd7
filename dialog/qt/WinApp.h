// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QApplication;

// The application object: owns the QApplication for the program's life and
// starts the program's user interface in InitInstance. Exactly one exists.
class CWinApp
{
public:
    // `appName` names the program to its user: the caption of every message
    // box. Without one, the executable's file name without extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Gives the running QApplication the program's name. Done by Run once
    // the QApplication exists.
    virtual void InitApplication();

    // Sets up the user interface. Returning false ends the program without
    // entering an event loop of the application's own.
    virtual bool InitInstance();

    // The version the application reports (QApplication::applicationVersion).
    void SetAppVersion(const std::string& version);

    // The program keeps no settings: nothing is read from or stored under
    // the key.
    void SetRegistryKey(const std::string& /*key*/) {}

    // Starts the program: checks for a display, creates the QApplication,
    // runs InitInstance and, if it returns true, the event loop. Returns the
    // process exit code.
    int Run(int& argc, char** argv);

    QPointer<QWidget> m_pMainWnd;
    std::string m_pszAppName; // as constructed; else the executable's name once InitApplication has run

private:
    std::unique_ptr<QApplication> m_application;
};

// Icon `id` of the program's resources: the Qt resource :/vantrel/<id>.ico.
QIcon LoadAppIcon(int id);
QWidget* AfxGetMainWnd();

// Why the program cannot show a window here, or empty when it can try: no
// X11 or Wayland display named and no Qt platform chosen.
std::string MissingDisplayReason();
