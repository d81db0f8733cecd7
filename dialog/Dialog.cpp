// SPDX-License-Identifier: BSD-3-Clause
// What every backend's dialog does alike: data exchange through the button
// handles, the message maps' routing, and the modal answers of the tests.
#include "dialog/Dialog.h"

#include "dialog/AnswerQueue.h"

namespace {

// Moves values between controls and fields, and finds the handler for each message. RouteMessage
// asks FindEntry for an entry in the chained message maps and falls back to OnStandardCommand,
// which calls OnOK or OnCancel. OnInitDialog and OnOK both go through UpdateData, the first to
// fill the controls and the second to read them. The queue of modal answers is one static shared
// by all dialogs, so a test's leftovers last until ResetModalAnswers.
AnswerQueue<CDialog::ModalAnswer>& ModalAnswers()
{
    static AnswerQueue<CDialog::ModalAnswer> answers;
    return answers;
}

} // namespace

// ---------------------------------------------------------------- data exchange

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    CButton button;
    button.Attach(pDX->m_dialog.GetDlgItem(id));
    // When the id leads to no button, the handle stays unbound and neither value nor control is
    // touched.
    if (!button.IsBound())
        return;
    if (pDX->m_bSaveAndValidate)
        value = button.GetCheck();
    else
        button.SetCheck(value);
}

void DDX_Control(CDataExchange* pDX, int id, CButton& control)
{
    // DoDataExchange runs at every UpdateData, in both directions, so a control bound earlier
    // keeps its binding.
    if (!control.IsBound())
        control.Attach(pDX->m_dialog.GetDlgItem(id));
}

// ---------------------------------------------------------------- the dialog

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : DialogWindow(dialogTemplate, parent), m_template(dialogTemplate)
{
}

CDialog::~CDialog() = default;

const MessageMap* CDialog::GetMessageMap() const
{
    return GetThisMessageMap();
}

const MessageMap* CDialog::GetThisMessageMap()
{
    // The null handler ends FindEntry's inner loop, and the null base below ends its walk up the
    // classes.
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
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

// The fields are read back before the dialog ends, so they are current once it has closed.
void CDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(win::IDOK);
}

// Ends without UpdateData, so the fields keep what they held before the user's edits.
void CDialog::OnCancel()
{
    EndDialog(win::IDCANCEL);
}

void CDialog::OnPaint()
{
    Default();
}

// ---------------------------------------------------------------- messages

const MessageMapEntry* CDialog::FindEntry(const MessageArgs& args) const
{
    // A wParam of 0x00050003 splits into id 3 and code 5.
    const unsigned id = static_cast<unsigned>(args.wParam & 0xFFFFu);
    const unsigned code = static_cast<unsigned>((args.wParam >> 16) & 0xFFFFu);
    // The most derived class's map comes first, so its entry wins over a base's entry for the same
    // message.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != args.message)
                continue;
            // Only WM_COMMAND compares code and id. The entry's id is cut to 16 bits like the one
            // received, so -1 compares as 0xFFFF.
            if (args.message == win::WM_COMMAND &&
                (entry->code != code || (static_cast<unsigned>(entry->id) & 0xFFFFu) != id))
                continue;
            return entry;
        }
    }
    return nullptr;
}

bool CDialog::RouteMessage(MessageArgs& args)
{
    const MessageMapEntry* entry = FindEntry(args);
    if (!entry)
        return OnStandardCommand(args);
    // A handler can cause another message to be routed before it returns; the outer one is put
    // back afterwards.
    MessageArgs* outer = m_currentMessage;
    m_currentMessage = &args;
    entry->handler(*this, args);
    m_currentMessage = outer;
    return true;
}

// Runs only when no entry matched, so a map entry for IDOK or IDCANCEL takes the place of OnOK or
// OnCancel.
bool CDialog::OnStandardCommand(const MessageArgs& args)
{
    // OK and Cancel (Enter, Escape, the close box) are the dialog's own.
    if (args.message != win::WM_COMMAND || ((args.wParam >> 16) & 0xFFFFu) != win::BN_CLICKED)
        return false;
    const int id = static_cast<int>(args.wParam & 0xFFFFu);
    if (id == win::IDOK) {
        OnOK();
        return true;
    }
    if (id == win::IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- modal answers

std::optional<CDialog::ModalAnswer> CDialog::TakeModalAnswer()
{
    return ModalAnswers().Take();
}

void CDialog::SetNextModalAnswer(ModalAnswer answer)
{
    ModalAnswers().Push(std::move(answer));
}

void CDialog::ResetModalAnswers()
{
    ModalAnswers().Clear();
}
