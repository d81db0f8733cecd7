// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/MessageBox.h"

#include "dialog/AnswerQueue.h"
#include "dialog/Toolkit.h"
#include "dialog/WinApp.h"

namespace {

// Answers a message box from the test queue, or has the toolkit show it. Owner and caption are
// settled before the queue is asked, so a recorded request holds the values a real box would get.
AnswerQueue<int, MessageBoxRequest>& Seam()
{
    static AnswerQueue<int, MessageBoxRequest> seam;
    return seam;
}

} // namespace

int AfxMessageBox(const std::string& text, unsigned type, CWnd* owner, const std::string& details)
{
    if (!owner)
        owner = AfxGetMainWnd();
    const std::string caption = toolkit::MessageBoxCaption();

    // Recorded only when an answer was queued; boxes really shown leave no request.
    if (const std::optional<int> answer = Seam().Take()) {
        Seam().Record(MessageBoxRequest{text, caption, type, details, owner});
        return *answer;
    }
    return toolkit::ShowMessageBox(text, caption, type, owner, details);
}

void MessageBoxSeam::SetNextAnswer(int answer)
{
    Seam().Push(answer);
}

std::vector<MessageBoxRequest> MessageBoxSeam::TakeRequests()
{
    return Seam().TakeRequests();
}

void MessageBoxSeam::Reset()
{
    Seam().Clear();
}
