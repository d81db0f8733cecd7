// SPDX-License-Identifier: BSD-3-Clause
#include "MessageBox.h"

#include "TextConvert.h"
#include "Win32.h"
#include "WinApp.h"
#include "Wnd.h"

#include <deque>

namespace {

struct SeamState
{
    std::deque<int> answers;
    std::vector<MessageBoxRequest> requests;
};

SeamState& Seam()
{
    static SeamState state;
    return state;
}

} // namespace

int AfxMessageBox(const std::string& text, unsigned type, CWnd* owner, const std::string& details)
{
    if (!owner)
        owner = AfxGetMainWnd();
    const CWinApp* application = AfxGetApp();
    const std::string caption = application ? application->m_pszAppName : std::string();

    SeamState& seam = Seam();
    if (!seam.answers.empty()) {
        const int answer = seam.answers.front();
        seam.answers.pop_front();
        seam.requests.push_back(MessageBoxRequest{text, caption, type, details, owner});
        return answer;
    }

    const std::string shown = details.empty() ? text : text + "\n\n" + details;
    const int answer =
        ::MessageBoxW(owner ? owner->m_hWnd : nullptr, ToWide(shown).c_str(), ToWide(caption).c_str(), type);
    return answer != 0 ? answer : IDOK;
}

void MessageBoxSeam::SetNextAnswer(int answer)
{
    Seam().answers.push_back(answer);
}

std::vector<MessageBoxRequest> MessageBoxSeam::TakeRequests()
{
    std::vector<MessageBoxRequest> requests;
    requests.swap(Seam().requests);
    return requests;
}

void MessageBoxSeam::Reset()
{
    Seam().answers.clear();
    Seam().requests.clear();
}
