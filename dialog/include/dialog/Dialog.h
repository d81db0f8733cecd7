// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Button.h"
#include "dialog/DialogTemplate.h"
#include "dialog/Handles.h"
#include "dialog/Menu.h"
#include "dialog/MessageMap.h"

// The toolkit's part of a dialog: the window itself. On Qt that is the
// QDialog the dialog is, which the toolkit's events reach.
#ifdef _WIN32
#include "dialog/win32/DialogWindow.h"
#else
#include "dialog/qt/DialogWindow.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDialog;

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
// message maps of the class and its bases; OK and Cancel that no entry
// handles end the dialog, and what else no entry handles gets the window
// system's default handling (closing, painting).
class CDialog : public DialogWindow
{
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window and its controls and initialises the dialog, without
    // running it modally. Tests call it to inspect a dialog.
    void Create();

    // Runs the dialog modally until it ends and returns the result (IDOK,
    // IDCANCEL or what EndDialog was given).
    int DoModal();
    void EndDialog(int result);

    // Writes the fields to the controls (false) or reads them back (true).
    bool UpdateData(bool saveAndValidate = true);

    // Delivers a message to the window, as the window system would; returns
    // the result.
    MessageResult SendMessage(unsigned message, MessageWParam wParam = 0, MessageLParam lParam = 0);
    // The window system's handling of the message being handled.
    void Default();
    // The icon the window system shows while the minimised window is
    // dragged: WM_QUERYDRAGICON's answer.
    HICON QueryDragIcon();

    HWND GetDlgItem(int id) const;
    CMenu* GetSystemMenu(bool revert);
    void SetIcon(const HICON& icon, bool bigIcon);
    bool IsIconic() const;
    void GetClientRect(CRect* rect) const;
    // Paints the window and its controls now, without processing any input.
    void UpdateWindow();
    // A tip shown while the mouse rests on the dialog's background.
    void SetToolTipText(const std::string& text);

    const DialogTemplate& Template() const { return m_template; }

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

private:
    friend class DialogWindow;

    // The message maps' handling of `args`: the handler an entry binds it
    // to, else OK and Cancel. False when neither handled it.
    bool RouteMessage(MessageArgs& args);
    // OK and Cancel clicked: OnOK and OnCancel. False for any other message.
    bool OnStandardCommand(const MessageArgs& args);
    const MessageMapEntry* FindEntry(const MessageArgs& args) const;
    static std::optional<ModalAnswer> TakeModalAnswer();

    const DialogTemplate& m_template;
    MessageArgs* m_currentMessage = nullptr;
};

// Painting a window while it handles WM_PAINT.
class CPaintDC
{
public:
    explicit CPaintDC(CDialog* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    // Fills the background under the window's minimised icon.
    void EraseIconBackground();
    // Draws `icon` at the system's icon size with its top left at x, y.
    void DrawIcon(int x, int y, const HICON& icon);

private:
    struct PaintState; // the toolkit's painter
    CDialog* m_window;
    std::unique_ptr<PaintState> m_paint;
};
