// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/FolderPicker.h"

#include <memory>
#include <string>
#include <vector>

class QFileDialog;

// The folder picker on Qt. It is the desktop's own folder dialog where the
// desktop offers one, else Qt's. Qt's lists the home folder, the file
// system's root and the places where removable media appear (see
// RemovableMediaPlaces) in its sidebar.
class QtFolderPicker final : public FolderPicker
{
public:
    explicit QtFolderPicker(const BrowseInfo& info);
    ~QtFolderPicker() override;
    QtFolderPicker(const QtFolderPicker&) = delete;
    QtFolderPicker& operator=(const QtFolderPicker&) = delete;

    void SetSelection(const std::string& folder) override;

    QFileDialog& Dialog() { return *m_dialog; }
    // Whether the user may make a new folder in it.
    bool NewFolderAllowed() const;
    // The folders its sidebar offers, in order.
    std::vector<std::string> SidebarPlaces() const;

    // Runs the picker modally; the chosen folder's path, or empty when cancelled.
    std::string Exec();

private:
    std::unique_ptr<QFileDialog> m_dialog;
};

// The folders under which this system mounts CDs and USB drives for `user`,
// those that exist: /media, /media/<user>, /run/media/<user>, /mnt, each
// below `root` (empty: the file system's root).
std::vector<std::string> RemovableMediaPlaces(const std::string& user, const std::string& root = std::string());
