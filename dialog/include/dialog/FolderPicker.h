// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

#include <string>
#include <vector>

class FolderPicker;

// Called while a picker is open; BFFM_INITIALIZED arrives once it is set up,
// before the user sees it. `data` is BrowseInfo::data. Returns 0.
using BrowseCallbackProc = int (*)(FolderPicker& picker, unsigned message, long param, const void* data);

struct BrowseInfo
{
    CWnd* owner = nullptr;
    std::string title;
    unsigned flags = 0; // BIF_*; BIF_NONEWFOLDERBUTTON removes the button that makes a new folder
    BrowseCallbackProc callback = nullptr;
    const void* data = nullptr;
};

// The open folder picker, as its callback sees it.
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;

    // Makes `folder` the picker's current selection: the picker opens in it,
    // and confirming at once returns it.
    virtual void SetSelection(const std::string& folder) = 0;
};

// Shows a folder picker modal to info.owner and returns the chosen folder's
// file-system path, or empty when cancelled or when the choice has no
// file-system path.
std::string BrowseForFolderPath(const BrowseInfo& info);

// What a picker looked like when it opened.
struct FolderPickerRequest
{
    CWnd* owner = nullptr;
    std::string title;
    std::string initialFolder;        // the folder it opened in
    bool newFolderButton = false;     // whether it let the user make a folder
    unsigned flags = 0;               // as asked
    std::vector<std::string> sidebar; // the places it offered, where it has a sidebar
};

// Test seam: while answers are queued, BrowseForFolderPath sets up the
// picker as usual (callback included), records it, and returns the next
// answer instead of waiting for a person; "" stands for Cancel. The program
// itself never queues.
class FolderPickerSeam
{
public:
    static void SetNextAnswer(const std::string& folder);
    static std::vector<FolderPickerRequest> TakeRequests();
    static void Reset();
};
