// SPDX-License-Identifier: BSD-3-Clause
// The application's toolkit part on Win32: the common controls and the
// thread's message loop.
#include "TextConvert.h"
#include "WinApp.h"

#include "dialog/Toolkit.h"
#include "dialog/WinApp.h"

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

namespace {

// The thread's message loop, once the common controls are set up.
class Win32Application final : public toolkit::Application
{
public:
    int Exec() override
    {
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    }
};

} // namespace

std::string toolkit::ProgramName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return ToUtf8(name);
}

std::unique_ptr<toolkit::Application> toolkit::StartApplication(int&, char**, int&)
{
    // Version 6 of the common controls (the manifest asks for it) draws the
    // controls in the system's visual style.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    // A run works inside a click and reads no messages; after five seconds
    // Windows would cover the dialog with a frozen "Not Responding" copy,
    // and the progress the run paints would no longer be seen.
    ::DisableProcessWindowsGhosting();
    return std::make_unique<Win32Application>();
}

// Windows itself shows the name and version: the version resource carries them.
void toolkit::SetApplicationName(const std::string&)
{
}

void toolkit::SetApplicationVersion(const std::string&)
{
}

std::string MissingDisplayReason()
{
    return std::string(); // a Windows program always has a desktop
}

int ToolkitOptionArguments(int, char**, int)
{
    return 0;
}

std::string ToolkitOptionsHelp()
{
    return std::string();
}

HINSTANCE AfxGetInstanceHandle()
{
    return ::GetModuleHandleW(nullptr);
}

HICON LoadAppIcon(int id)
{
    return ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id));
}
