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

// The open folder picker, as its callback sees it. The picker is Qt's own
// (non-native) folder dialog, so it looks and behaves the same on every desktop.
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
    bool HasNewFolderButton() const;

    // Runs the picker modally; the chosen folder's path, or empty when cancelled.
    std::string Exec();

private:
    std::unique_ptr<QFileDialog> m_dialog;
};

// Shows a folder picker modal to info.owner and returns the chosen folder's
// file-system path, or empty.
std::string BrowseForFolderPath(const BrowseInfo& info);

// What a picker looked like when it opened.
struct FolderPickerRequest
{
    QPointer<QWidget> owner;
    std::string title;
    std::string initialFolder; // the folder it opened in
    bool newFolderButton = false;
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
