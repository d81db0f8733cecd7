// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/WinApp.h"

// The application: checks the DICOM dictionary, shows the main dialog
// modally and ends when it closes.
class CRenamerApp : public CWinApp
{
public:
    CRenamerApp();
    ~CRenamerApp() override;

    bool InitInstance() override;
};
