// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/FolderPicker.h"

#include <string>

// The open shell folder picker (SHBrowseForFolderW), as its callback sees it.
class ShellFolderPicker final : public FolderPicker
{
public:
    explicit ShellFolderPicker(HWND window) : m_window(window) {}

    // BFFM_SETSELECTIONW with a path.
    void SetSelection(const std::string& folder) override;

    const std::string& Selection() const { return m_selection; }

private:
    HWND m_window;
    std::string m_selection;
};
