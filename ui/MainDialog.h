// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Dialog.h"
#include "dialog/FolderPicker.h"

#include "engine/RenameService.h"

#include <string>

// The main dialog: source and destination folders, two options, "Rename".
// It owns the run engine and is the run's feedback: the status line and the
// error box.
class CMainDialog : public CDialog, public RunFeedback
{
public:
    explicit CMainDialog(CWnd* parent = nullptr);
    ~CMainDialog() override;

    // RunFeedback
    void ShowStatus(const std::string& text) override;
    void ShowError(const std::string& text, const std::string& details) override;
    std::string DateOptionName() const override;

    // Where the minimised window draws its icon along one axis: centred,
    // rounding up, with the division truncating toward zero.
    static int IconOffset(int clientExtent, int iconExtent);

    // Whether `folder` holds a DICOMDIR file that opens for reading; if so,
    // `dicomDirPath` is set to its path. The same test every run's source
    // folder passes.
    static bool HasDicomDir(const std::string& folder, std::string* dicomDirPath = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

    void OnSysCommand(unsigned id, long lParam);
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnBrowseSource();
    void OnBrowseDest();
    void OnRename();
    // "Rename" runs nothing: says `why` in an error box, over a cleared status line.
    void RefuseRun(const std::string& why);

    // The folder picker; `destination` allows making a new folder. Returns
    // the chosen folder, or empty.
    std::string BrowseForFolder(bool destination);
    static int BrowseCallback(FolderPicker& picker, unsigned message, long param, const void* data);

    DECLARE_MESSAGE_MAP()

    HICON m_hIcon;
    std::string m_sourceFolder;
    std::string m_destFolder;
    // The DICOMDIR of the folder last accepted, then of the last run: what
    // the folder fields stood for. A run does not take it from here: it looks
    // the DICOMDIR up in the source field as it stands, so that a folder typed
    // over a picked one is never renamed with the picked one's DICOMDIR.
    std::string m_dicomDirPath;
    std::string m_lastFolder;
    engine::RenameService m_job; // the run engine, through its door
    CButton m_renameButton;
    std::string m_status;
    int m_useDate = 0;
    CButton m_useDateCheck;
    CButton m_deleteSourceCheck;
    int m_deleteSource = 0;
};
