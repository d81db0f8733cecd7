// SPDX-License-Identifier: BSD-3-Clause
// The dialog's toolkit part on Qt.
#include "dialog/Dialog.h"

#include "Menu.h"
#include "TextConvert.h"

#include "dialog/WinApp.h"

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

// Runs a template-built dialog on Qt by turning Qt's events into Windows-style messages. Create
// builds the window, controls and system menu once, and DoModal then shows the dialog or hands it
// to a queued answer. Clicks, paint events, the close box and Qt's accept and reject go through
// SendMessage to Deliver, which tries the message maps first and DefaultHandling second. EndDialog
// closes the window, with m_ending telling closeEvent that the close is meant. CPaintDC paints
// only while WM_PAINT is being handled.
bool HasStyle(unsigned style, unsigned bits)
{
    return (style & bits) == bits;
}

Qt::Alignment StaticAlignment(unsigned style)
{
    // The low five bits hold one number, not separate flags: SS_ICON (3) contains the bits of both
    // SS_CENTER (1) and SS_RIGHT (2), so the masked value is compared whole.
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
    // WS_CAPTION is two bits, one of them WS_BORDER. HasStyle asks for both, so a style with
    // 0x00800000 alone gets no title bar. CustomizeWindowHint turns off Qt's default decorations,
    // which is why each wanted one is added here.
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
    // A check box needs room for its indicator too, so its size hint is used; a text needs just
    // its own width. The cast to QLabel holds because the icon statics, group boxes, edits and
    // push buttons have already returned, and BuildControls makes a QLabel for a static.
    const int needed = control.kind == ControlKind::CheckBox
                           ? widget->sizeHint().width()
                           : widget->fontMetrics().horizontalAdvance(static_cast<QLabel*>(widget)->text()) + 1;
    const int extra = needed - geometry.width();
    if (extra <= 0)
        return geometry;
    // With 5 pixels missing, right-aligned text moves its left edge 5 to the left, but not past 0.
    // Centred text moves left by 2 and right by 3, the left part limited by the room there. Other
    // text grows to the right, at most to the dialog's last pixel column.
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
    // An unknown id gives null, which fails all three casts, so neither `value` nor a control
    // changes.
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

int GetSystemMetrics(int index)
{
    // One style metric answers for both directions, so icons are square; any other index gives 0.
    if (index == win::SM_CXICON || index == win::SM_CYICON)
        return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    return 0;
}

// ---------------------------------------------------------------- the dialog

DialogWindow::DialogWindow(const DialogTemplate&, CWnd* parent) : QDialog(parent ? parent : AfxGetMainWnd())
{
}

CDialog& DialogWindow::Dialog()
{
    // Valid only while the object is a complete CDialog, so not from DialogWindow's constructor or
    // destructor.
    return static_cast<CDialog&>(*this);
}

void CDialog::Create()
{
    // A second call, such as DoModal after an explicit Create, keeps the existing controls and
    // does not run OnInitDialog again.
    if (m_created)
        return;
    m_created = true;
    m_ending = false;

    const DialogTemplate& dialogTemplate = Template();
    setWindowTitle(ToQString(dialogTemplate.caption));
    setWindowFlags(WindowFlagsOf(dialogTemplate));
    // The font must be set before the base units are measured, and the units before any rectangle
    // is mapped. At 8 pixels per four units, a dialog 200 units wide becomes 400 pixels. The
    // controls inherit this font, so FitText measures with it as well.
    setFont(QApplication::font()); // the desktop's UI font stands for the template's
    m_baseUnits = BaseUnitsOf(font());
    const QRect client = MapDialogRect(QRect(0, 0, dialogTemplate.cx, dialogTemplate.cy), m_baseUnits);
    // Must come before BuildControls, which passes width() to FitText as the limit for growing
    // controls.
    setFixedSize(client.size());
    setSizeGripEnabled(false);

    BuildControls(dialogTemplate);
    if (HasStyle(dialogTemplate.style, win::WS_SYSMENU))
        BuildSystemMenu();

    // Runs after the controls and the system menu exist, so a handler can reach both. When it
    // returns false, the focus is left as the handler set it.
    if (OnInitDialog()) {
        // The focus goes to the first control in tab order that can take it.
        for (const ControlTemplate& control : dialogTemplate.controls) {
            QWidget* widget = GetDlgItem(control.id);
            if (widget && (control.style & win::WS_TABSTOP) && widget->isEnabled()) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

void DialogWindow::BuildControls(const DialogTemplate& dialogTemplate)
{
    // The last tab stop built so far. Linking each new one to it makes the tab order follow the
    // template, skipping controls without WS_TABSTOP.
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QString text = ToQString(control.text ? control.text : "");
        QRect geometry = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), m_baseUnits);
        QWidget* widget = nullptr;

        switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(true);
            // Compares the whole button type: BS_AUTOCHECKBOX (3) also contains the bit of
            // BS_DEFPUSHBUTTON (1), so a test of that bit would not tell them apart.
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
                // Keeps Qt from reading a text that looks like markup as rich text.
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
                label->setAlignment(StaticAlignment(control.style));
            }
            widget = label;
            break;
        }
        }

        // Needs the widget's text in place, since FitText measures it.
        widget->setGeometry(FitText(widget, control, geometry, width()));
        widget->setEnabled(!HasStyle(control.style, win::WS_DISABLED));
        // An explicit hide lasts when the dialog is shown later; Qt would otherwise show the child
        // together with its parent.
        widget->setVisible(HasStyle(control.style, win::WS_VISIBLE));

        if (control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox ||
            control.kind == ControlKind::Edit) {
            if (HasStyle(control.style, win::WS_TABSTOP)) {
                widget->setFocusPolicy(Qt::StrongFocus);
                if (previousTabStop)
                    QWidget::setTabOrder(previousTabStop, widget);
                previousTabStop = widget;
            } else {
                // Still takes the focus by mouse, but Tab passes over it.
                widget->setFocusPolicy(Qt::ClickFocus);
            }
        }

        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && control.id != win::IDC_STATIC) {
            const int id = control.id;
            // clicked comes from the user's action and not from setChecked, so writing fields to
            // the controls sends no BN_CLICKED. The id is captured by value because the lambda
            // outlives this loop.
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { Dialog().SendMessage(win::WM_COMMAND, MakeCommandParam(id, win::BN_CLICKED)); });
        }
        // Statics share the id -1, so they cannot be looked up. If another id occurs twice, the
        // later control replaces the earlier one in the map.
        if (control.id != win::IDC_STATIC)
            m_controls[control.id] = widget;
        // Puts the frame behind its siblings wherever the template lists it.
        if (control.kind == ControlKind::GroupBox)
            widget->lower();
    }
}

void DialogWindow::BuildSystemMenu()
{
    auto* menu = new QMenu(this);
    m_systemMenu = CMenu(menu);
    m_systemMenu.AppendMenu(win::MF_STRING, win::SC_CLOSE, "&Close\tAlt+F4");
    // Connected to the menu rather than to the Close action, so that entries a program appends
    // later through GetSystemMenu also arrive as WM_SYSCOMMAND.
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { Dialog().SendMessage(win::WM_SYSCOMMAND, CommandIdOf(action), 0); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OpenSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void DialogWindow::OpenSystemMenu(const QPoint& globalPosition)
{
    // Without WS_SYSMENU no menu was built and nothing opens. popup returns at once; the choice
    // arrives later through the triggered signal.
    if (QMenu* menu = m_systemMenu.GetSafeHmenu())
        menu->popup(globalPosition);
}

int CDialog::DoModal()
{
    Create();
    // An earlier EndDialog leaves this true, and closeEvent would then accept the close box
    // without sending Cancel.
    m_ending = false;
    // Taken after Create, so the answer receives a dialog with its controls built and OnInitDialog
    // done. The window is not shown here, and the answer's return value becomes the result, even
    // if it called EndDialog with another.
    if (const std::optional<ModalAnswer> answer = TakeModalAnswer()) {
        const int result = (*answer)(*this);
        setResult(result);
        return result;
    }
    return exec();
}

void CDialog::EndDialog(int result)
{
    // Set before done, so that a close event arising from it is accepted and not turned into
    // another Cancel.
    m_ending = true;
    done(result);
}

HWND CDialog::GetDlgItem(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

CMenu* CDialog::GetSystemMenu(bool)
{
    // Null for a dialog without WS_SYSMENU, so callers must check before appending entries.
    return m_systemMenu.GetSafeHmenu() ? &m_systemMenu : nullptr;
}

void CDialog::SetIcon(const HICON& icon, bool)
{
    // Qt keeps one window icon in every size; big and small are the same.
    setWindowIcon(icon);
}

bool CDialog::IsIconic() const
{
    return isMinimized();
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
    // Unlike update(), this paints before returning, so a visible dialog's WM_PAINT handler runs
    // inside the call. Calling it from that handler would recurse.
    repaint();
}

// ---------------------------------------------------------------- messages

MessageResult CDialog::SendMessage(unsigned message, MessageWParam wParam, MessageLParam lParam)
{
    MessageArgs args;
    args.message = message;
    args.wParam = wParam;
    args.lParam = lParam;
    // The handler runs before this returns, which lets `args` live on the stack and carry the
    // result back.
    Deliver(args);
    return args.result;
}

HICON CDialog::QueryDragIcon()
{
    // Sent with its own MessageArgs because the answer is a QIcon, read from `icon` and not from
    // the numeric result SendMessage returns.
    MessageArgs args;
    args.message = win::WM_QUERYDRAGICON;
    Deliver(args);
    return args.icon;
}

void DialogWindow::Deliver(MessageArgs& args)
{
    if (!Dialog().RouteMessage(args))
        DefaultHandling(args);
}

void CDialog::Default()
{
    // Goes straight to the default handling and not through Deliver, so a handler that calls it is
    // not entered again. Does nothing while no message is current.
    if (m_currentMessage)
        DefaultHandling(*m_currentMessage);
}

void DialogWindow::DefaultHandling(MessageArgs& args)
{
    // OK and Cancel are tried first. A close request takes a second pass: its low four bits are
    // masked off, so 0xF062 counts as SC_CLOSE (0xF060), and it is sent again as IDCANCEL, which a
    // program's own Cancel handler can then catch.
    if (Dialog().OnStandardCommand(args))
        return;
    // Closing a dialog is its Cancel. WM_PAINT: Qt has painted the
    // background and the controls paint themselves. WM_QUERYDRAGICON: no
    // icon of its own.
    if (args.message == win::WM_SYSCOMMAND && (args.wParam & win::SC_COMMAND_MASK) == win::SC_CLOSE)
        Dialog().SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDCANCEL, win::BN_CLICKED));
}

void DialogWindow::paintEvent(QPaintEvent*)
{
    // Sent from inside the paint event, the time when Qt allows a QPainter on the widget, so
    // handlers can create a CPaintDC.
    Dialog().SendMessage(win::WM_PAINT);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // The close box and Alt+F4 are the system menu's Close.
    event->ignore();
    Dialog().SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the background (and the texts and frames on it) opens the system
    // menu; the controls keep their own.
    QWidget* target = childAt(event->pos());
    // An ignored event travels on to the parent widget. With no child under the mouse, target is
    // null and the menu opens.
    if (target && !qobject_cast<QLabel*>(target) && !qobject_cast<QGroupBox*>(target)) {
        event->ignore();
        return;
    }
    OpenSystemMenu(event->globalPos());
}

void DialogWindow::accept()
{
    // Does not call QDialog::accept: the dialog stays open unless the handling of IDOK ends it
    // through EndDialog.
    Dialog().SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDOK, win::BN_CLICKED));
}

void DialogWindow::reject()
{
    // Qt calls this for Escape, which therefore takes the same path as the Cancel button.
    Dialog().SendMessage(win::WM_COMMAND, MakeCommandParam(win::IDCANCEL, win::BN_CLICKED));
}

// ---------------------------------------------------------------- painting

struct CPaintDC::PaintState
{
    // The painter is active from construction until the CPaintDC is destroyed. Qt allows one
    // active painter per widget, so a handler should not hold two at once.
    explicit PaintState(QWidget* window) : painter(window) {}
    QPainter painter;
};

CPaintDC::CPaintDC(CDialog* window) : m_window(window), m_paint(std::make_unique<PaintState>(window))
{
}

// Defined here, where PaintState is complete, as unique_ptr needs in order to delete it.
CPaintDC::~CPaintDC() = default;

void CPaintDC::EraseIconBackground()
{
    m_paint->painter.fillRect(m_window->rect(), m_window->palette().window());
}

void CPaintDC::DrawIcon(int x, int y, const HICON& icon)
{
    const int width = GetSystemMetrics(win::SM_CXICON);
    const int height = GetSystemMetrics(win::SM_CYICON);
    icon.paint(&m_paint->painter, QRect(x, y, width, height));
}
