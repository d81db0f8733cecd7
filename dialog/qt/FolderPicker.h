// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class FolderPicker;

// Called while a picker is open; BFFM_INITIALIZED arrives once it is set up,
// before the user sees it. `data` is BrowseInfo::data. Returns 0.
using BrowseCallbackProc = int (*)(FolderPicker& picker, unsigned message, long param, const void* data);

struct BrowseInfo
{
    QWidget* owner = nullptr;
    std::string title;
    unsigned flags = 0; // BIF_*; BIF_NONEWFOLDERBUTTON removes "Create New Folder"
    BrowseCallbackProc callback = nullptr;
    const void* data = nullptr;
};

// The open folder picker, as its callback sees it. It is the desktop's own
// folder dialog where the desktop offers one, else Qt's. Qt's lists the
// home folder, the file system's root and the places where removable media
// appear (see RemovableMediaPlaces) in its sidebar.
class FolderPicker
{
public:
    explicit FolderPicker(const BrowseInfo& info);
    ~FolderPicker();
    FolderPicker(const FolderPicker&) = delete;
    FolderPicker& operator=(const FolderPicker&) = delete;

    // Makes `folder` the picker's current selection: the picker opens in it,
    // and confirming at once returns it.
    void SetSelection(const std::string& folder);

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

// Shows a folder picker modal to info.owner and returns the chosen folder's
// file-system path, or empty.
std::string BrowseForFolderPath(const BrowseInfo& info);

// The folders under which this system mounts CDs and USB drives for `user`,
// those that exist: /media, /media/<user>, /run/media/<user>, /mnt, each
// below `root` (empty: the file system's root).
std::vector<std::string> RemovableMediaPlaces(const std::string& user, const std::string& root = std::string());

// What a picker looked like when it opened.
struct FolderPickerRequest
{
    QPointer<QWidget> owner;
    std::string title;
    std::string initialFolder;        // the folder it opened in
    bool newFolderButton = false;     // whether it let the user make a folder
    std::vector<std::string> sidebar; // the places it offered
};

// Test seam: while answers are queued, BrowseForFolderPath builds and sets up
// the picker as usual (callback included), records it, and returns the next
// answer instead of waiting for a person; "" stands for Cancel. The program
// itself never queues.
class FolderPickerSeam
{
public:
    static void SetNextAnswer(const std::string& folder);
    static std::vector<FolderPickerRequest> TakeRequests();
    static void Reset();
};
