// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "dialog/Handles.h"

#include <string>
#include <vector>

// Shows a modal message box: `text`, the icon that `type` names (MB_ICONERROR:
// the error icon), one OK button, and the application name as caption. It is
// modal to `owner`, or to the application's main window when there is none.
// `details`, when not empty, are shown below the text. Returns the button
// chosen (IDOK).
int AfxMessageBox(const std::string& text, unsigned type = 0, CWnd* owner = nullptr,
                  const std::string& details = std::string());

// What a message box was asked to show.
struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    unsigned type = 0;
    std::string details;
    CWnd* owner = nullptr;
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
