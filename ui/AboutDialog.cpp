// SPDX-License-Identifier: BSD-3-Clause
#include "AboutDialog.h"

#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "res/VersionInfo.h"

CAboutDialog::CAboutDialog(CWnd* parent) : CDialog(*FindDialogTemplate(IDD_ABOUT_DIALOG), parent)
{
}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

bool CAboutDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The full version data, where a person pointing at the box finds it.
    SetToolTipText(std::string(VersionInfo::kProductName) + " " + VersionInfo::kFileVersion + "\n" +
                   VersionInfo::kFileDescription + "\n" + VersionInfo::kCopyright);
    return true;
}

// No handlers of its own: OK, Enter, Escape and the close box just end it.
BEGIN_MESSAGE_MAP(CAboutDialog, CDialog)
END_MESSAGE_MAP()
