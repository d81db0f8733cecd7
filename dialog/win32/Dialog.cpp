// SPDX-License-Identifier: BSD-3-Clause
#include "Dialog.h"

#include "TemplateBuilder.h"
#include "TextConvert.h"
#include "Win32.h"
#include "WinApp.h"

#include <algorithm>
#include <deque>

namespace {

std::deque<CDialog::ModalAnswer>& ModalAnswers()
{
    static std::deque<CDialog::ModalAnswer> answers;
    return answers;
}

// A template at 0, 0 asks to be centred: over the owner when it has a
// visible one, else on the monitor's work area; kept inside the work area.
void CentreWindow(HWND window, HWND owner)
{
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
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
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
            auto* dialog = reinterpret_cast<CDialog*>(lParam);
            ::SetWindowLongPtrW(window, DWLP_USER, lParam);
            return dialog->HandleInitDialog(window) ? TRUE : FALSE;
        }
        auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
        if (!dialog)
            return FALSE;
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
    CWnd control(pDX->m_dialog.GetDlgItem(id));
    if (!control.m_hWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control.GetWindowText();
    else
        control.SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    CButton button;
    button.Attach(pDX->m_dialog.GetDlgItem(id));
    if (!button.IsBound())
        return;
    if (pDX->m_bSaveAndValidate)
        value = button.GetCheck();
    else
        button.SetCheck(value);
}

void DDX_Control(CDataExchange* pDX, int id, CButton& control)
{
    if (!control.IsBound())
        control.Attach(pDX->m_dialog.GetDlgItem(id));
}

// ---------------------------------------------------------------- the dialog

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_templateData(BuildDialogTemplate(dialogTemplate)), m_parent(parent)
{
}

CDialog::~CDialog()
{
    if (m_hWnd) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

const MessageMap* CDialog::GetMessageMap() const
{
    return GetThisMessageMap();
}

const MessageMap* CDialog::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

HWND CDialog::OwnerWindow() const
{
    if (m_parent)
        return m_parent->m_hWnd;
    // Without a parent the application's main window owns the dialog,
    // unless this is the main window.
    CWnd* main = AfxGetMainWnd();
    return main && main != this ? main->m_hWnd : nullptr;
}

void CDialog::Create()
{
    if (m_hWnd)
        return;
    m_modal = false;
    m_result = 0;
    ::CreateDialogIndirectParamW(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateData.data()),
                                 OwnerWindow(), &DialogProcedure::Proc, reinterpret_cast<LPARAM>(this));
}

int CDialog::DoModal()
{
    std::deque<ModalAnswer>& answers = ModalAnswers();
    if (!answers.empty()) {
        const ModalAnswer answer = std::move(answers.front());
        answers.pop_front();
        Create();
        const int result = answer(*this);
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
        return result;
    }
    m_modal = true;
    const INT_PTR result =
        ::DialogBoxIndirectParamW(AfxGetInstanceHandle(), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateData.data()),
                                  OwnerWindow(), &DialogProcedure::Proc, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    return static_cast<int>(result);
}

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

bool CDialog::HandleInitDialog(HWND window)
{
    m_hWnd = window;
    if (m_template.x == 0 && m_template.y == 0)
        CentreWindow(window, ::GetWindow(window, GW_OWNER));
    return OnInitDialog();
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnPaint()
{
    Default();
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
    if (!menu)
        return nullptr;
    m_systemMenu = CMenu(menu);
    return &m_systemMenu;
}

void CDialog::SetIcon(HICON icon, bool bigIcon)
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
    std::wstring wide = ToWide(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_hWnd;
    ::GetClientRect(m_hWnd, &tool.rect);
    tool.lpszText = wide.data();
    ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---------------------------------------------------------------- messages

const MessageMapEntry* CDialog::FindEntry(const MessageArgs& args) const
{
    const unsigned id = static_cast<unsigned>(args.wParam & 0xFFFFu);
    const unsigned code = static_cast<unsigned>((args.wParam >> 16) & 0xFFFFu);
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != args.message)
                continue;
            if (args.message == WM_COMMAND &&
                (entry->code != code || (static_cast<unsigned>(entry->id) & 0xFFFFu) != id))
                continue;
            return entry;
        }
    }
    return nullptr;
}

bool CDialog::HandleMessage(unsigned message, MessageWParam wParam, MessageLParam lParam, MessageResult& result)
{
    // The dialog manager calls this procedure first when Default hands it
    // the message: let it do its own handling this once.
    if (m_defaulting != 0 && message == m_defaulting) {
        m_defaulting = 0;
        return false;
    }

    MessageArgs args;
    args.message = message;
    args.wParam = wParam;
    args.lParam = lParam;
    const MessageMapEntry* entry = FindEntry(args);
    if (!entry) {
        // OK and Cancel (the Escape key, the close box) are the dialog's own.
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return true;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return true;
            }
        }
        return false;
    }

    MessageArgs* outer = m_currentMessage;
    m_currentMessage = &args;
    entry->handler(*this, args);
    m_currentMessage = outer;
    result = args.result;
    return true;
}

MessageResult CDialog::SendMessage(unsigned message, MessageWParam wParam, MessageLParam lParam)
{
    return m_hWnd ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

void CDialog::Default()
{
    MessageArgs* args = m_currentMessage;
    if (!args || !m_hWnd || args->defaulted)
        return;
    args->defaulted = true;
    const unsigned outer = m_defaulting;
    m_defaulting = args->message;
    args->result = ::DefDlgProcW(m_hWnd, args->message, args->wParam, args->lParam);
    m_defaulting = outer;
}

void CDialog::SetNextModalAnswer(ModalAnswer answer)
{
    ModalAnswers().push_back(std::move(answer));
}

void CDialog::ResetModalAnswers()
{
    ModalAnswers().clear();
}

// ---------------------------------------------------------------- painting

struct CPaintDC::PaintState
{
    PAINTSTRUCT paint{};
};

CPaintDC::CPaintDC(CDialog* window) : m_window(window), m_paint(std::make_unique<PaintState>())
{
    if (m_window && m_window->m_hWnd)
        m_hDC = ::BeginPaint(m_window->m_hWnd, &m_paint->paint);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
        ::EndPaint(m_window->m_hWnd, &m_paint->paint);
}

void CPaintDC::EraseIconBackground()
{
    if (m_hDC)
        m_window->SendMessage(WM_ICONERASEBKGND, reinterpret_cast<MessageWParam>(m_hDC), 0);
}

void CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    if (m_hDC && icon)
        ::DrawIcon(m_hDC, x, y, icon);
}
