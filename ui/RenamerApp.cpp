#include "RenamerApp.h"

#include "MainDialog.h"

#include "engine/DicomDictionary.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/WinTypes.h"
#include "res/VersionInfo.h"

#include <QApplication>

CRenamerApp::CRenamerApp() = default;

CRenamerApp::~CRenamerApp() = default;

bool CRenamerApp::InitInstance()
{
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");
    QApplication::setApplicationVersion(QString::fromUtf8(VersionInfo::kProductVersion));

    // DCMTK's diagnostics go to the standard error stream, errors only.
    ConfigureDicomLogging(false);
    if (!IsDicomDictionaryLoaded()) {
        // Without the dictionary, files with implicit VR would get wrong names.
        AfxMessageBox("The DICOM data dictionary is not loaded, so image headers cannot be read "
                      "correctly.\nInstall DCMTK's dictionary (Debian package libdcmtk17) or point "
                      "DCMDICTPATH at dicom.dic.",
                      win::MB_OK | win::MB_ICONERROR);
        return false;
    }

    CMainDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false; // the program ends; no event loop of its own
}
