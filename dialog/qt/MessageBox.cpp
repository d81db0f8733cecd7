#include "MessageBox.h"

#include "TextConvert.h"
#include "WinApp.h"
#include "WinTypes.h"

#include <QCoreApplication>
#include <QMessageBox>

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

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & win::MB_ICONMASK) {
    case win::MB_ICONERROR:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int AfxMessageBox(const std::string& text, unsigned type, QWidget* owner, const std::string& details)
{
    if (!owner)
        owner = AfxGetMainWnd();
    const QString caption = QCoreApplication::applicationName();

    SeamState& seam = Seam();
    if (!seam.answers.empty()) {
        const int answer = seam.answers.front();
        seam.answers.pop_front();
        seam.requests.push_back(MessageBoxRequest{text, ToStdString(caption), type, details, owner});
        return answer;
    }

    QMessageBox box(IconOf(type), caption, ToQString(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.empty())
        box.setDetailedText(ToQString(details));
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Set after the modality, which resets them: a fixed-size box with a
    // title and a close box, nothing to minimise or maximise.
    box.setWindowFlags(box.windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
    return win::IDOK;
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
