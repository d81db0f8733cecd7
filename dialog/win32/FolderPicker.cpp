// SPDX-License-Identifier: BSD-3-Clause
#include "FolderPicker.h"

#include "TextConvert.h"
#include "dialog/win32/Wnd.h"

#include "dialog/Toolkit.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

namespace {

int CALLBACK ShellCallback(HWND window, UINT message, LPARAM param, LPARAM data)
{
    const auto* info = reinterpret_cast<const BrowseInfo*>(data);
    if (info && info->callback) {
        ShellFolderPicker picker(window);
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

void ShellFolderPicker::SetSelection(const std::string& folder)
{
    m_selection = folder;
    if (m_window)
        ::SendMessageW(m_window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(ToWide(folder).c_str()));
}

std::string BrowseForFolderPath(const BrowseInfo& info)
{
    if (std::optional<std::string> answer = toolkit::TakeFolderPickerAnswer()) {
        ShellFolderPicker picker(nullptr);
        if (info.callback)
            info.callback(picker, BFFM_INITIALIZED, 0, info.data);
        toolkit::RecordFolderPicker(FolderPickerRequest{
            info.owner, info.title, picker.Selection(), (info.flags & BIF_NONEWFOLDERBUTTON) == 0, info.flags, {}});
        return *answer;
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
