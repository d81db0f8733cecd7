// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Handles.h"

#include <string>
#include <vector>

class CWnd;
class FolderPicker;

// Called while a picker is open; BFFM_INITIALIZED arrives once it is set up,
// before the user sees it. `data` is BrowseInfo::data. Returns 0.
using BrowseCallbackProc = int (*)(FolderPicker& picker, unsigned message, long param, const void* data);

struct BrowseInfo
{
    CWnd* owner = nullptr;
    std::string title;
    unsigned flags = 0; // BIF_*; BIF_NONEWFOLDERBUTTON removes "Make New Folder"
    BrowseCallbackProc callback = nullptr;
    const void* data = nullptr;
};

// The open shell folder picker (SHBrowseForFolderW), as its callback sees it.
class FolderPicker
{
public:
    explicit FolderPicker(HWND window) : m_window(window) {}

    // Makes `folder` the picker's current selection (BFFM_SETSELECTIONW with
    // a path): the picker opens on it, and confirming at once returns it.
    void SetSelection(const std::string& folder);

    const std::string& Selection() const { return m_selection; }

private:
    HWND m_window;
    std::string m_selection;
};

// Shows the shell's folder picker modal to info.owner and returns the chosen
// folder's file-system path, or empty when cancelled or when the choice has
// no file-system path.
std::string BrowseForFolderPath(const BrowseInfo& info);

// What a picker looked like when it opened.
struct FolderPickerRequest
{
    CWnd* owner = nullptr;
    std::string title;
    std::string initialFolder;    // the folder it opened on
    bool newFolderButton = false; // whether it let the user make a folder
    unsigned flags = 0;
};

// Test seam: while answers are queued, BrowseForFolderPath sets up the
// picker's request as usual (callback included), records it, and returns the
// next answer instead of showing it; "" stands for Cancel. The program itself
// never queues.
class FolderPickerSeam
{
public:
    static void SetNextAnswer(const std::string& folder);
    static std::vector<FolderPickerRequest> TakeRequests();
    static void Reset();
};
