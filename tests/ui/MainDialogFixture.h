// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "RecordingMainDialog.h"

#include "dialog/FolderPicker.h"
#include "dialog/MessageBox.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The main dialog as a person sees it, its controls found by their ids.
class TestMainDialog : public RecordingMainDialog
{
public:
    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }
    std::string EditText(int id) const { return Edit(id)->text().toStdString(); }
    std::string StatusLine() const { return qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS))->text().toStdString(); }
    void Click(int id) const { Button(id)->click(); }
};

// Each test gets a fresh, shown main dialog and seams with nothing queued.
class MainDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetDialogSeams();
        dialog = std::make_unique<TestMainDialog>();
        dialog->Create();
        dialog->show();
    }

    void TearDown() override
    {
        dialog.reset();
        ResetDialogSeams();
    }

    // Picks `folder` with the source picker (empty: cancels it).
    void PickSource(const std::string& folder)
    {
        FolderPickerSeam::SetNextAnswer(folder);
        dialog->Click(IDC_BROWSE_SOURCE);
    }

    void PickDest(const std::string& folder)
    {
        FolderPickerSeam::SetNextAnswer(folder);
        dialog->Click(IDC_BROWSE_DEST);
    }

    std::unique_ptr<TestMainDialog> dialog;
};
