// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// Shows a modal message box: `text`, the icon that `type` names (MB_ICONERROR:
// the error icon), one OK button, and the application name as caption. It is
// modal to `owner`, or to the application's main window when there is none.
// `details`, when not empty, can be unfolded below the text. Returns the
// button chosen (IDOK).
int AfxMessageBox(const std::string& text, unsigned type = 0, QWidget* owner = nullptr,
                  const std::string& details = std::string());

class QMessageBox;

// The box AfxMessageBox shows, made but not yet shown: its one button, OK,
// takes Enter (also while "Show Details..." has the focus), and unfolded
// details show whole, each line wrapped at a fixed width.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, unsigned type, QWidget* owner,
                                            const std::string& details);

// What a message box was asked to show.
struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    unsigned type = 0;
    std::string details;
    QPointer<QWidget> owner;
};

// Test seam: while answers are queued, AfxMessageBox shows nothing, records
// the request and returns the next answer. The program itself never queues.
class MessageBoxSeam
{
public:
    static void SetNextAnswer(int answer);
    static std::vector<MessageBoxRequest> TakeRequests();
    static void Reset();
};
