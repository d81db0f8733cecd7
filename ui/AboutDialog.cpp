#include "AboutDialog.h"

#include "res/DialogTemplates.h"
#include "res/Resource.h"

CAboutDialog::CAboutDialog(QWidget* parent) : CDialog(*FindDialogTemplate(IDD_ABOUT_DIALOG), parent) {}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

// No handlers of its own: OK, Enter, Escape and the close box just end it.
BEGIN_MESSAGE_MAP(CAboutDialog, CDialog)
END_MESSAGE_MAP()
