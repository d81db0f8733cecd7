// SPDX-License-Identifier: BSD-3-Clause
#include "MessageBox.h"

#include "AnswerQueue.h"
#include "TextConvert.h"
#include "WinApp.h"
#include "WinTypes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

AnswerQueue<int, MessageBoxRequest>& Seam()
{
    static AnswerQueue<int, MessageBoxRequest> seam;
    return seam;
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & win::MB_ICONMASK) {
    case win::MB_ICONERROR: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int AfxMessageBox(const std::string& text, unsigned type, QWidget* owner, const std::string& details)
{
    if (!owner)
        owner = AfxGetMainWnd();
    const QString caption = QCoreApplication::applicationName();

    if (const std::optional<int> answer = Seam().Take()) {
        Seam().Record(MessageBoxRequest{text, ToStdString(caption), type, details, owner});
        return *answer;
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
