// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "Handles.h"
#include "Menu.h"
#include "MessageMap.h"
#include "Wnd.h"
#include "dialog/DialogTemplate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A dialog window that the Win32 dialog manager builds from the template.
// Handlers are reached through the message maps of the class and its bases;
// what no entry handles gets the dialog manager's default handling.
class CDialog : public CWnd
{
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window and its controls and initialises the dialog as a
    // modeless window. Tests call it to inspect a dialog; DoModal does not.
    void Create();

    // Runs the dialog modally (DialogBoxIndirectParamW) until it ends and
    // returns the result (IDOK, IDCANCEL or what EndDialog was given).
    int DoModal();
    void EndDialog(int result);

    // Writes the fields to the controls (false) or reads them back (true).
    bool UpdateData(bool saveAndValidate = true);

    // Sends the window a message; returns the result.
    MessageResult SendMessage(unsigned message, MessageWParam wParam = 0, MessageLParam lParam = 0);
    // The dialog manager's handling of the message being handled.
    void Default();

    HWND GetDlgItem(int id) const;
    CMenu* GetSystemMenu(bool revert);
    void SetIcon(HICON icon, bool bigIcon);
    bool IsIconic() const;
    void GetClientRect(CRect* rect) const;
    // Paints the window and its controls now, without processing any input.
    void UpdateWindow();
    // A tip shown while the mouse rests on the dialog's background.
    void SetToolTipText(const std::string& text);

    const DialogTemplate& Template() const { return m_template; }
    // The result EndDialog gave a dialog made by Create.
    int Result() const { return m_result; }

    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();

    // Test seam: while answers are queued, DoModal creates the dialog
    // (Create), hands it to the next answer instead of waiting for a person,
    // destroys it and returns what the answer returns. The program itself
    // never queues.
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
    friend struct DialogProcedure;
    // The dialog procedure's work for one message; true when handled.
    bool HandleMessage(unsigned message, MessageWParam wParam, MessageLParam lParam, MessageResult& result);
    bool HandleInitDialog(HWND window);

    const MessageMapEntry* FindEntry(const MessageArgs& args) const;
    HWND OwnerWindow() const;

    const DialogTemplate& m_template;
    std::vector<std::uint32_t> m_templateData;
    CWnd* m_parent;
    CMenu m_systemMenu;
    MessageArgs* m_currentMessage = nullptr;
    unsigned m_defaulting = 0; // the message Default passes to the dialog manager
    bool m_modal = false;
    int m_result = 0;
};

// Painting a window while it handles WM_PAINT (BeginPaint to EndPaint).
class CPaintDC
{
public:
    explicit CPaintDC(CDialog* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    // Erases the background of the window's minimised icon: WM_ICONERASEBKGND
    // with this device context.
    void EraseIconBackground();
    void DrawIcon(int x, int y, HICON icon);

private:
    struct PaintState;
    CDialog* m_window;
    std::unique_ptr<PaintState> m_paint;
    HDC m_hDC = nullptr;
};

// The system's metrics, straight from Windows (SM_CXICON, SM_CYICON...),
// declared as <windows.h> declares it.
extern "C" __declspec(dllimport) int __stdcall GetSystemMetrics(int index);
