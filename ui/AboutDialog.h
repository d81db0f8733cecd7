// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Dialog.h"

// The About box: icon, name and version, OK.
class CAboutDialog : public CDialog
{
public:
    explicit CAboutDialog(CWnd* parent = nullptr);
    ~CAboutDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
