// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/qt/DialogUnits.h"

#include "dialog/DialogTemplate.h"
#include "dialog/Handles.h"
#include "dialog/Menu.h"

#include <QDialog>

#include <map>

class CDialog;
struct MessageArgs;

// The toolkit's part of a CDialog on Qt: the QDialog it is, with the
// controls and the system menu built from its template, and Qt's events
// turned into the dialog's messages.
class DialogWindow : public QDialog
{
public:
    const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

protected:
    DialogWindow(const DialogTemplate& dialogTemplate, CWnd* parent);

    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void accept() override;
    void reject() override;

    CDialog& Dialog();
    void BuildControls(const DialogTemplate& dialogTemplate);
    void BuildSystemMenu();
    void OpenSystemMenu(const QPoint& globalPosition);
    // A message to the dialog, handled at once: its handler, else the default.
    void Deliver(MessageArgs& args);
    // What a message no entry handles gets: OK and Cancel end the dialog,
    // the system menu's Close cancels it.
    void DefaultHandling(MessageArgs& args);

    DialogBaseUnits m_baseUnits;
    std::map<int, QWidget*> m_controls; // owned by the dialog through Qt parenting
    CMenu m_systemMenu;
    bool m_created = false;
    bool m_ending = false;
};

// The system's standard size of the item `index` names (SM_CXICON, SM_CYICON).
int GetSystemMetrics(int index);
