#pragma once

#include "dialog/qt/Dialog.h"

// The About box: icon, name and version, OK.
class CAboutDialog : public CDialog
{
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
    ~CAboutDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
