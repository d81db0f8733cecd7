// SPDX-License-Identifier: BSD-3-Clause
#include "Dialog.h"

#include "AnswerQueue.h"
#include "TextConvert.h"
#include "WinApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

namespace {

AnswerQueue<CDialog::ModalAnswer>& ModalAnswers()
{
    static AnswerQueue<CDialog::ModalAnswer> answers;
    return answers;
}

bool HasStyle(unsigned style, unsigned bits)
{
    return (style & bits) == bits;
}

Qt::Alignment StaticAlignment(unsigned style)
{
    switch (style & win::SS_TYPEMASK) {
    case win::SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
    case win::SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

Qt::WindowFlags WindowFlagsOf(const DialogTemplate& dialogTemplate)
{
    // A dialog's WS_MINIMIZEBOX and WS_MAXIMIZEBOX share their bits with
    // WS_GROUP and WS_TABSTOP, which only controls use. A dialog has a fixed
    // size: no maximise button, and the window manager is told so.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if (HasStyle(dialogTemplate.style, win::WS_CAPTION))
        flags |= Qt::WindowTitleHint;
    if (HasStyle(dialogTemplate.style, win::WS_SYSMENU))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (HasStyle(dialogTemplate.style, win::WS_MINIMIZEBOX))
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// The desktop font is often wider than the one the template was laid out
// for. A text or check box whose caption would be clipped grows to fit it,
// away from the side it is aligned to, within the dialog.
QRect FitText(QWidget* widget, const ControlTemplate& control, QRect geometry, int dialogWidth)
{
    if (control.kind != ControlKind::CheckBox && control.kind != ControlKind::Static)
        return geometry;
    if (control.kind == ControlKind::Static && (control.style & win::SS_TYPEMASK) == win::SS_ICON)
        return geometry;
    const int needed = control.kind == ControlKind::CheckBox
                           ? widget->sizeHint().width()
                           : widget->fontMetrics().horizontalAdvance(static_cast<QLabel*>(widget)->text()) + 1;
    const int extra = needed - geometry.width();
    if (extra <= 0)
        return geometry;
    if (control.kind == ControlKind::Static && (control.style & win::SS_TYPEMASK) == win::SS_RIGHT)
        geometry.setLeft(std::max(0, geometry.left() - extra));
    else if (control.kind == ControlKind::Static && (control.style & win::SS_TYPEMASK) == win::SS_CENTER)
        geometry.adjust(-std::min(geometry.left(), extra / 2), 0, extra - extra / 2, 0);
    else
        geometry.setRight(std::min(dialogWidth - 1, geometry.right() + extra));
    return geometry;
}

} // namespace

// ---------------------------------------------------------------- data exchange

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    QWidget* control = pDX->m_dialog.GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = ToStdString(edit->text());
        else
            edit->setText(ToQString(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = ToStdString(label->text());
        else
            label->setText(ToQString(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = ToStdString(button->text());
        else
            button->setText(ToQString(value));
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(pDX->m_dialog.GetDlgItem(id));
    if (!button)
        return;
    if (pDX->m_bSaveAndValidate)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

void DDX_Control(CDataExchange* pDX, int id, CButton& control)
{
    if (!control.IsBound())
        control.Attach(qobject_cast<QAbstractButton*>(pDX->m_dialog.GetDlgItem(id)));
}

int GetSystemMetrics(int index)
{
    if (index == win::SM_CXICON || index == win::SM_CYICON)
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    return 0;
}

// ---------------------------------------------------------------- the dialog

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent ? parent : AfxGetMainWnd()), m_template(dialogTemplate)
{
}

CDialog::~CDialog() = default;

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

void CDialog::Create()
{
    if (m_created)
        return;
    m_created = true;
    m_ending = false;

    setWindowTitle(ToQString(m_template.caption));
    setWindowFlags(WindowFlagsOf(m_template));
    setFont(QApplication::font()); // the desktop's UI font stands for the template's
    m_baseUnits = BaseUnitsOf(font());
    const QRect client = MapDialogRect(QRect(0, 0, m_template.cx, m_template.cy), m_baseUnits);
    setFixedSize(client.size());
    setSizeGripEnabled(false);

    BuildControls();
    if (HasStyle(m_template.style, win::WS_SYSMENU))
        BuildSystemMenu();

    if (OnInitDialog()) {
        // The focus goes to the first control in tab order that can take it.
        for (const ControlTemplate& control : m_template.controls) {
            QWidget* widget = GetDlgItem(control.id);
            if (widget && (control.style & win::WS_TABSTOP) && widget->isEnabled()) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

void CDialog::BuildControls()
{
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : m_template.controls) {
        const QString text = ToQString(control.text ? control.text : "");
        QRect geometry = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), m_baseUnits);
        QWidget* widget = nullptr;

        switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(true);
            button->setDefault((control.style & 0xF) == win::BS_DEFPUSHBUTTON);
            widget = button;
            break;
        }
        case ControlKind::CheckBox: widget = new QCheckBox(text, this); break;
        case ControlKind::GroupBox: {
            auto* box = new QGroupBox(text, this);
            // Like the platform's group box: a frame behind the controls it
            // surrounds, transparent to the mouse.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            widget = box;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setFrame(HasStyle(control.style, win::WS_BORDER));
            widget = edit;
            break;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(this);
            if ((control.style & win::SS_TYPEMASK) == win::SS_ICON) {
                // An icon static takes the size of the icon it shows.
                const int size = GetSystemMetrics(win::SM_CXICON);
                // "#128" names icon 128 of the resources, as in a resource script.
                const QIcon icon = text.startsWith(QLatin1Char('#')) ? LoadAppIcon(text.mid(1).toInt()) : QIcon(text);
                label->setPixmap(icon.pixmap(size, size));
                geometry.setSize(QSize(size, size));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
                label->setAlignment(StaticAlignment(control.style));
            }
            widget = label;
            break;
        }
        }

        widget->setGeometry(FitText(widget, control, geometry, width()));
        widget->setEnabled(!HasStyle(control.style, win::WS_DISABLED));
        widget->setVisible(HasStyle(control.style, win::WS_VISIBLE));

        if (control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox ||
            control.kind == ControlKind::Edit) {
            if (HasStyle(control.style, win::WS_TABSTOP)) {
                widget->setFocusPolicy(Qt::StrongFocus);
                if (previousTabStop)
                    QWidget::setTabOrder(previousTabStop, widget);
                previousTabStop = widget;
            } else {
                widget->setFocusPolicy(Qt::ClickFocus);
            }
        }

        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && control.id != win::IDC_STATIC) {
            const int id = control.id;
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { SendMessage(win::WM_COMMAND, MakeCommandParam(id, win::BN_CLICKED)); });
        }
        if (control.id != win::IDC_STATIC)
            m_controls[control.id] = widget;
        if (control.kind == ControlKind::GroupBox)
            widget->lower();
    }
}

void CDialog::BuildSystemMenu()
{
    auto* menu = new QMenu(this);
    m_systemMenu = CMenu(menu);
    m_systemMenu.AppendMenu(win::MF_STRING, win::SC_CLOSE, "&Close\tAlt+F4");
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { SendMessage(win::WM_SYSCOMMAND, CommandIdOf(action), 0); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void CDialog::OpenSystemMenu(const QPoint& globalPosition)
{
    if (QMenu* menu = m_systemMenu.GetMenu())
        menu->popup(globalPosition);
}

int CDialog::DoModal()
{
    Create();
    m_ending = false;
    if (const std::optional<ModalAnswer> answer = ModalAnswers().Take()) {
        const int result = (*answer)(*this);
        setResult(result);
        return result;
    }
    return exec();
}

void CDialog::EndDialog(int result)
{
    m_ending = true;
    done(result);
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
    EndDialog(win::IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(win::IDCANCEL);
}

void CDialog::OnPaint()
{
    Default();
}

QWidget* CDialog::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

CMenu* CDialog::GetSystemMenu(bool)
{
    return m_systemMenu.GetMenu() ? &m_systemMenu : nullptr;
}

void CDialog::SetIcon(const QIcon& icon, bool)
{
    // Qt keeps one window icon in every size; big and small are the same.
    setWindowIcon(icon);
}

void CDialog::GetClientRect(CRect* clientRect) const
{
    *clientRect = CRect{0, 0, width(), height()};
}

void CDialog::SetToolTipText(const std::string& text)
{
    setToolTip(ToQString(text));
}

void CDialog::UpdateWindow()
{
    repaint();
}

// ---------------------------------------------------------------- messages

const MessageMapEntry* CDialog::FindEntry(const MessageArgs& args) const
{
    const unsigned id = args.wParam & 0xFFFFu;
    const unsigned code = args.wParam >> 16;
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != args.message)
                continue;
            if (args.message == win::WM_COMMAND &&
                (entry->code != code || (static_cast<unsigned>(entry->id) & 0xFFFFu) != id))
                continue;
            return entry;
        }
    }
    return nullptr;
}

QIcon CDialog::SendMessage(unsigned message, unsigned wParam, long lParam)
{
    MessageArgs args;
    args.message = message;
    args.wParam = wParam;
    args.lParam = lParam;

    MessageArgs* outer = m_currentMessage;
    m_currentMessage = &args;
    if (const MessageMapEntry* entry = FindEntry(args))
        entry->handler(*this, args);
    else
        DefaultHandling(args);
    m_currentMessage = outer;
    return args.iconResult;
}

void CDialog::Default()
{
    if (m_currentMessage)
        DefaultHandling(*m_currentMessage);
}

void CDialog::DefaultHandling(MessageArgs& args)
{
    switch (args.message) {
    case win::WM_COMMAND: {
        const int id = static_cast<int>(args.wParam & 0xFFFFu);
        if ((args.wParam >> 16) != win::BN_CLICKED)
            break;
        if (id == win::IDOK)
            OnOK();
        else if (id == win::IDCANCEL)
            OnCancel();
        break;
    }
    case win::WM_SYSCOMMAND:
        // Closing a dialog is its Cancel.
        if ((args.wParam & win::SC_COMMAND_MASK) == win::SC_CLOSE)
            SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDCANCEL, win::BN_CLICKED));
        break;
    default:
        // WM_PAINT: Qt has painted the background and the controls paint
        // themselves. WM_QUERYDRAGICON: no icon of its own.
        break;
    }
}

void CDialog::paintEvent(QPaintEvent*)
{
    SendMessage(win::WM_PAINT);
}

void CDialog::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // The close box and Alt+F4 are the system menu's Close.
    event->ignore();
    SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the background (and the texts and frames on it) opens the system
    // menu; the controls keep their own.
    QWidget* target = childAt(event->pos());
    if (target && !qobject_cast<QLabel*>(target) && !qobject_cast<QGroupBox*>(target)) {
        event->ignore();
        return;
    }
    OpenSystemMenu(event->globalPos());
}

void CDialog::accept()
{
    SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDOK, win::BN_CLICKED));
}

void CDialog::reject()
{
    SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDCANCEL, win::BN_CLICKED));
}

void CDialog::SetNextModalAnswer(ModalAnswer answer)
{
    ModalAnswers().Push(std::move(answer));
}

void CDialog::ResetModalAnswers()
{
    ModalAnswers().Clear();
}

// ---------------------------------------------------------------- painting

CPaintDC::CPaintDC(CDialog* window) : m_window(window), m_painter(std::make_unique<QPainter>(window))
{
}

CPaintDC::~CPaintDC() = default;

void CPaintDC::EraseIconBackground()
{
    m_painter->fillRect(m_window->rect(), m_window->palette().window());
}

void CPaintDC::DrawIcon(int x, int y, const HICON& icon)
{
    const int width = GetSystemMetrics(win::SM_CXICON);
    const int height = GetSystemMetrics(win::SM_CYICON);
    icon.paint(m_painter.get(), QRect(x, y, width, height));
}
