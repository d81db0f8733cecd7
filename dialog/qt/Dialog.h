// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Button.h"
#include "DialogUnits.h"
#include "Handles.h"
#include "Menu.h"
#include "MessageMap.h"
#include "dialog/DialogTemplate.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CDialog;
class QPainter;

// Carries the direction of one UpdateData call to DoDataExchange.
class CDataExchange
{
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog& m_dialog;
    const bool m_bSaveAndValidate; // true: controls -> fields; false: fields -> controls
};

// Text of an edit field, static text or button <-> `value`.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Check state of a check box <-> `value` (0 or 1).
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Binds `control` to the button with `id` the first time.
void DDX_Control(CDataExchange* pDX, int id, CButton& control);

// A rectangle in pixels.
struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// A dialog window built from a template. Handlers are reached through the
// message maps of the class and its bases; what no entry handles gets the
// default handling (OK and Cancel, closing, painting).
class CDialog : public QDialog
{
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the window and its controls and initialises the dialog, without
    // showing it. Done by DoModal; tests call it to inspect a dialog.
    void Create();

    // Creates the dialog, runs it until it ends and returns the result (IDOK,
    // IDCANCEL or what EndDialog was given).
    int DoModal();
    void EndDialog(int result);

    // Writes the fields to the controls (false) or reads them back (true).
    bool UpdateData(bool saveAndValidate = true);

    // Delivers a message through the message maps, as the window system would.
    QIcon SendMessage(unsigned message, unsigned wParam = 0, long lParam = 0);
    // The default handling of the message being handled.
    void Default();

    QWidget* GetDlgItem(int id) const;
    CMenu* GetSystemMenu(bool revert);
    void SetIcon(const QIcon& icon, bool bigIcon);
    bool IsIconic() const { return isMinimized(); }
    void GetClientRect(CRect* rect) const;
    // Paints the window now, without processing any input.
    void UpdateWindow();
    // A tip shown while the mouse rests on the dialog's background.
    void SetToolTipText(const std::string& text);

    const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();

    // Test seam: while answers are queued, DoModal creates the dialog, hands
    // it to the next answer instead of waiting for a person, and returns what
    // the answer returns. The program itself never queues.
    using ModalAnswer = std::function<int(CDialog&)>;
    static void SetNextModalAnswer(ModalAnswer answer);
    static void ResetModalAnswers();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void OnPaint();

    // Qt's events, turned into the dialog's messages.
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void accept() override;
    void reject() override;

private:
    void BuildControls();
    void BuildSystemMenu();
    void OpenSystemMenu(const QPoint& globalPosition);
    void DefaultHandling(MessageArgs& args);
    const MessageMapEntry* FindEntry(const MessageArgs& args) const;

    const DialogTemplate& m_template;
    DialogBaseUnits m_baseUnits;
    std::map<int, QWidget*> m_controls; // owned by the dialog through Qt parenting
    CMenu m_systemMenu;
    MessageArgs* m_currentMessage = nullptr;
    bool m_created = false;
    bool m_ending = false;
};

// The system's standard size of the item `index` names (SM_CXICON, SM_CYICON).
int GetSystemMetrics(int index);

// Painting a window while it handles WM_PAINT (inside its paint event).
class CPaintDC
{
public:
    explicit CPaintDC(CDialog* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Fills the window with its background, under the minimised icon.
    void EraseIconBackground();
    // Draws `icon` at the system's icon size with its top left at x, y.
    void DrawIcon(int x, int y, const HICON& icon);

private:
    CDialog* m_window;
    std::unique_ptr<QPainter> m_painter;
};
