// SPDX-License-Identifier: BSD-3-Clause
// The dialog's toolkit part on Win32.
#include "TemplateBuilder.h"
#include "TextConvert.h"
#include "WinApp.h"

#include "dialog/Dialog.h"
#include "dialog/WinApp.h"

#include <algorithm>

// <windows.h> last: its macros (IDOK, SendMessage...) must not reach the
// dialog layer's headers.
#include "Win32.h"

namespace {

// A template at 0, 0 asks to be centred: over the owner when it has a
// visible one, else on the monitor's work area; kept inside the work area.
void CentreWindow(HWND window, HWND owner)
{
    // A minimised owner has no useful rectangle on screen, so it counts as no owner and the work
    // area is used instead.
    const bool overOwner = owner && ::IsWindowVisible(owner) && !::IsIconic(owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(overOwner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT around = work;
    if (overOwner)
        ::GetWindowRect(owner, &around);
    RECT own{};
    ::GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // An owner spanning 0 to 400 and a window 600 wide give 0 + (400 - 600) / 2 = -100, which the
    // clamp below moves to 0 when the work area starts there.
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // The left and top limits are applied last, so a window larger than the work area overflows to
    // the right and bottom and keeps its title bar in reach.
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// The one dialog procedure of every CDialog: finds the object the window
// belongs to and lets it handle the message.
struct DialogProcedure
{
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            // Here lParam is the object pointer that Create or DoModal passed along. It is stored
            // before HandleInitDialog runs, so messages sent during initialisation already find
            // the object; those sent earlier find null and get the default handling.
            auto* dialog = reinterpret_cast<CDialog*>(lParam);
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            // TRUE lets the dialog manager set the initial focus; FALSE keeps the focus the
            // handler chose.
            return dialog->HandleInitDialog(window) ? TRUE : FALSE;
        }
        auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
        if (!dialog)
            return FALSE;
        // The last message a window receives. Forgetting the handle here lets Create make a new
        // window later and keeps the destructor from destroying a dead one.
        if (message == WM_NCDESTROY) {
            dialog->m_hWnd = nullptr;
            dialog->m_systemMenu = CMenu();
            return FALSE;
        }
        MessageResult result = 0;
        if (!dialog->HandleMessage(message, wParam, lParam, result))
            return FALSE;
        // These few messages return their result directly; all others
        // through the window's message result.
        switch (message) {
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT: return result;
        default: ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result); return TRUE;
        }
    }
};

// ---------------------------------------------------------------- data exchange

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    // A missing control leaves the value as it was, in either direction.
    CWnd control(pDX->m_dialog.GetDlgItem(id));
    if (!control.m_hWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control.GetWindowText();
    else
        control.SetWindowText(value);
}

// ---------------------------------------------------------------- the dialog

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_templateData(BuildDialogTemplate(dialogTemplate)), m_parent(parent)
{
}

// The link to the object is cut before the window is destroyed: the CDialog part is already gone
// by now, and messages sent during destruction must not be routed to it. WM_NCDESTROY then finds
// no object either, so the handle is cleared by hand.
DialogWindow::~DialogWindow()
{
    if (m_hWnd) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

// Valid only while the object is a complete CDialog, so not from this class's constructor or
// destructor.
CDialog& DialogWindow::Dialog()
{
    return static_cast<CDialog&>(*this);
}

HWND DialogWindow::OwnerWindow() const
{
    if (m_parent)
        return m_parent->m_hWnd;
    // Without a parent the application's main window owns the dialog,
    // unless this is the main window.
    CWnd* main = AfxGetMainWnd();
    return main && main != this ? main->m_hWnd : nullptr;
}

// Leaves an existing window alone. The handle is not taken from the call's return value:
// HandleInitDialog stores it while the call is still running.
void CDialog::Create()
{
    if (m_hWnd)
        return;
    // Set before the window exists, because OnInitDialog may already call EndDialog, which chooses
    // its way of closing by this flag.
    m_modal = false;
    m_result = 0;
    ::CreateDialogIndirectParamW(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateData.data()),
                                 OwnerWindow(), &DialogProcedure::Proc, reinterpret_cast<LPARAM>(this));
}

int CDialog::DoModal()
{
    // A supplied answer replaces the modal loop: the dialog is created modeless, the answer acts
    // on it, and its return value becomes the result. EndDialog called meanwhile only hides the
    // window.
    if (const std::optional<ModalAnswer> answer = TakeModalAnswer()) {
        Create();
        const int result = (*answer)(*this);
        // The answer may have destroyed the window itself, in which case WM_NCDESTROY has cleared
        // the handle.
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
        return result;
    }
    m_modal = true;
    // Blocks until EndDialog ends the loop; a dialog that could not be created gives -1, which is
    // passed on to the caller.
    const INT_PTR result =
        ::DialogBoxIndirectParamW(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateData.data()),
                                  OwnerWindow(), &DialogProcedure::Proc, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    return static_cast<int>(result);
}

// A modal dialog leaves its loop with the result; a modeless one is only hidden, so its window and
// controls remain usable. The result is recorded even without a window.
void CDialog::EndDialog(int result)
{
    m_result = result;
    if (!m_hWnd)
        return;
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}

bool DialogWindow::HandleInitDialog(HWND window)
{
    // Must come first, as OnInitDialog reaches the controls through this handle.
    m_hWnd = window;
    const DialogTemplate& dialogTemplate = Dialog().Template();
    if (dialogTemplate.x == 0 && dialogTemplate.y == 0)
        CentreWindow(window, ::GetWindow(window, GW_OWNER));
    return Dialog().OnInitDialog();
}

HWND CDialog::GetDlgItem(int id) const
{
    return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

CMenu* CDialog::GetSystemMenu(bool revert)
{
    if (!m_hWnd)
        return nullptr;
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert ? TRUE : FALSE);
    // With revert set, Windows restores the standard menu and returns null, so the caller gets
    // null as well.
    if (!menu)
        return nullptr;
    // The returned pointer refers to this member: the next call replaces its contents, and
    // WM_NCDESTROY empties it.
    m_systemMenu = CMenu(menu);
    return &m_systemMenu;
}

void CDialog::SetIcon(const HICON& icon, bool bigIcon)
{
    if (m_hWnd)
        ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

bool CDialog::IsIconic() const
{
    return m_hWnd && ::IsIconic(m_hWnd) != 0;
}

void CDialog::GetClientRect(CRect* rect) const
{
    // Stays all zero when there is no window.
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    *rect = CRect{client.left, client.top, client.right, client.bottom};
}

void CDialog::UpdateWindow()
{
    // The controls have update regions of their own: paint them too.
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CDialog::SetToolTipText(const std::string& text)
{
    if (!m_hWnd)
        return;
    // Owned by the dialog, so destroyed with it.
    const HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                       AfxGetInstanceHandle(), nullptr);
    if (!tip)
        return;
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 600); // lets "\n" break the lines
    // The tool structure takes a writable pointer, so this copy has to live until TTM_ADDTOOLW has
    // been sent.
    std::wstring wide = ToWide(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tip watches the dialog's mouse messages itself, so none need relaying to it.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_hWnd;
    ::GetClientRect(m_hWnd, &tool.rect);
    tool.lpszText = wide.data();
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---------------------------------------------------------------- messages

bool DialogWindow::HandleMessage(unsigned message, MessageWParam wParam, MessageLParam lParam, MessageResult& result)
{
    // The dialog manager calls this procedure first when Default hands it
    // the message: let it do its own handling this once.
    if (m_defaulting != 0 && message == m_defaulting) {
        // Cleared at the first match, so a further message of the same number sent during the
        // default handling reaches the message map again.
        m_defaulting = 0;
        return false;
    }

    MessageArgs args;
    args.message = message;
    args.wParam = wParam;
    args.lParam = lParam;
    if (!Dialog().RouteMessage(args))
        return false;
    // An icon handler leaves its answer in a field of its own.
    result = message == WM_QUERYDRAGICON ? reinterpret_cast<MessageResult>(args.icon) : args.result;
    return true;
}

MessageResult CDialog::SendMessage(unsigned message, MessageWParam wParam, MessageLParam lParam)
{
    return m_hWnd ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

// Works only while a message is being handled, and once per message. DefDlgProcW calls the dialog
// procedure again with the same message; m_defaulting makes HandleMessage decline it, so the
// dialog manager does its own handling instead of re-entering the handler without end.
void CDialog::Default()
{
    MessageArgs* args = m_currentMessage;
    if (!args || !m_hWnd || args->defaulted)
        return;
    args->defaulted = true;
    // Kept for nested calls: a handler run during an outer default handling may call Default too,
    // and the outer mark must survive it.
    const unsigned outer = m_defaulting;
    m_defaulting = args->message;
    args->result = ::DefDlgProcW(m_hWnd, args->message, args->wParam, args->lParam);
    m_defaulting = outer;
}

HICON CDialog::QueryDragIcon()
{
    return reinterpret_cast<HICON>(SendMessage(WM_QUERYDRAGICON));
}

// ---------------------------------------------------------------- painting

struct CPaintDC::PaintState
{
    // EndPaint needs the very structure BeginPaint filled, so it is kept for the life of the
    // CPaintDC.
    PAINTSTRUCT paint{};
    HDC dc = nullptr;
};

// Without a window the device context stays null, which turns the drawing methods and the
// destructor into no-ops.
CPaintDC::CPaintDC(CDialog* window) : m_window(window), m_paint(std::make_unique<PaintState>())
{
    if (m_window && m_window->m_hWnd)
        m_paint->dc = ::BeginPaint(m_window->m_hWnd, &m_paint->paint);
}

CPaintDC::~CPaintDC()
{
    if (m_paint->dc)
        ::EndPaint(m_window->m_hWnd, &m_paint->paint);
}

void CPaintDC::EraseIconBackground()
{
    if (m_paint->dc)
        m_window->SendMessage(WM_ICONERASEBKGND, reinterpret_cast<MessageWParam>(m_paint->dc), 0);
}

void CPaintDC::DrawIcon(int x, int y, const HICON& icon)
{
    if (m_paint->dc && icon)
        ::DrawIcon(m_paint->dc, x, y, icon);
}
