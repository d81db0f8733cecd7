// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "ui/MainDialog.h"

#include "dialog/Dialog.h"
#include "dialog/FolderPicker.h"
#include "dialog/MessageBox.h"

#include <functional>
#include <string>
#include <vector>

// The main dialog recording every status text it is given, on either
// toolkit; each toolkit's tests add how they find and press its controls.
class RecordingMainDialog : public CMainDialog
{
public:
    void ShowStatus(const std::string& text) override
    {
        statuses.push_back(text);
        CMainDialog::ShowStatus(text);
        if (onStatus)
            onStatus(text);
    }

    std::vector<std::string> statuses;
    // Called after each status text is shown, while the run goes on.
    std::function<void(const std::string&)> onStatus;
};

// Nothing queued for the folder picker, the message box or a modal dialog:
// each test starts and ends with the seams empty.
inline void ResetDialogSeams()
{
    FolderPickerSeam::Reset();
    MessageBoxSeam::Reset();
    CDialog::ResetModalAnswers();
}
