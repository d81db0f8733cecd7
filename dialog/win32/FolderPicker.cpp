// SPDX-License-Identifier: BSD-3-Clause
#include "FolderPicker.h"

#include "TextConvert.h"
#include "Win32.h"
#include "Wnd.h"

#include <deque>

namespace {

struct SeamState
{
    std::deque<std::string> answers;
    std::vector<FolderPickerRequest> requests;
};

SeamState& Seam()
{
    static SeamState state;
    return state;
}

int CALLBACK ShellCallback(HWND window, UINT message, LPARAM param, LPARAM data)
{
    const auto* info = reinterpret_cast<const BrowseInfo*>(data);
    if (info && info->callback) {
        FolderPicker picker(window);
        info->callback(picker, message, static_cast<long>(param), info->data);
    }
    return 0;
}

// The picker of the new style is a COM object that needs a single-threaded
// apartment on this thread for as long as it is open.
class ComApartment
{
public:
    ComApartment()
        : m_initialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {
    }
    ~ComApartment()
    {
        if (m_initialised)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised;
};

// The file-system path of a shell item, any length; empty when it has none.
std::string PathOfItem(PCIDLIST_ABSOLUTE item)
{
    std::wstring path(32768, L'\0');
    if (!::SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        return std::string();
    path.resize(wcslen(path.c_str()));
    return ToUtf8(path);
}

} // namespace

void FolderPicker::SetSelection(const std::string& folder)
{
    m_selection = folder;
    if (m_window)
        ::SendMessageW(m_window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(ToWide(folder).c_str()));
}

std::string BrowseForFolderPath(const BrowseInfo& info)
{
    SeamState& seam = Seam();
    if (!seam.answers.empty()) {
        FolderPicker picker(nullptr);
        if (info.callback)
            info.callback(picker, BFFM_INITIALIZED, 0, info.data);
        const std::string answer = seam.answers.front();
        seam.answers.pop_front();
        seam.requests.push_back(FolderPickerRequest{info.owner, info.title, picker.Selection(),
                                                    (info.flags & BIF_NONEWFOLDERBUTTON) == 0, info.flags});
        return answer;
    }

    const ComApartment apartment;
    wchar_t displayName[MAX_PATH] = {};
    const std::wstring title = ToWide(info.title);
    BROWSEINFOW browse{};
    browse.hwndOwner = info.owner ? info.owner->m_hWnd : nullptr;
    browse.pidlRoot = nullptr; // the whole namespace, from the desktop down
    browse.pszDisplayName = displayName;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = info.flags;
    browse.lpfn = &ShellCallback;
    browse.lParam = reinterpret_cast<LPARAM>(&info);
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
    if (!chosen)
        return std::string();
    const std::string path = PathOfItem(chosen);
    ::CoTaskMemFree(chosen);
    return path;
}

void FolderPickerSeam::SetNextAnswer(const std::string& folder)
{
    Seam().answers.push_back(folder);
}

std::vector<FolderPickerRequest> FolderPickerSeam::TakeRequests()
{
    std::vector<FolderPickerRequest> requests;
    requests.swap(Seam().requests);
    return requests;
}

void FolderPickerSeam::Reset()
{
    Seam().answers.clear();
    Seam().requests.clear();
}
