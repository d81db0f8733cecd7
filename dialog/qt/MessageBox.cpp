// SPDX-License-Identifier: BSD-3-Clause
#include "MessageBox.h"

#include "TextConvert.h"

#include "dialog/Toolkit.h"
#include "dialog/WinTypes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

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

// How wide the details are set, in average characters: paths wrap there, at
// any character, since they have no spaces to wrap at.
constexpr int kDetailsColumns = 72;

// The details of a box unfold into a text field of a fixed, small height,
// where a long path would push the lines after it out of view. The field
// gets the height of its text wrapped at a fixed width, as far as the
// screen allows, so that every line shows.
void ShowDetailsWhole(QMessageBox& box)
{
    auto* field = box.findChild<QTextEdit*>();
    if (!field)
        return;
    const int width = field->fontMetrics().averageCharWidth() * kDetailsColumns;
    field->setLineWrapMode(QTextEdit::FixedPixelWidth);
    field->setLineWrapColumnOrWidth(width);
    field->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field->document()->setTextWidth(width);
    const int frame = 2 * field->frameWidth();
    const int scrollBar = field->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, field);
    field->setMinimumWidth(width + frame + scrollBar);
    const QScreen* screen = box.screen();
    const int available = screen ? screen->availableGeometry().height() / 2 : 400;
    const int height = static_cast<int>(std::ceil(field->document()->size().height())) + frame;
    field->setFixedHeight(std::min(height, available));
}

} // namespace

std::string toolkit::MessageBoxCaption()
{
    return ToStdString(QCoreApplication::applicationName());
}

int toolkit::ShowMessageBox(const std::string& text, const std::string&, unsigned type, CWnd* owner,
                            const std::string& details)
{
    // MakeMessageBox captions the box with the application's name: `caption`.
    MakeMessageBox(text, type, owner, details)->exec();
    return win::IDOK;
}

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, unsigned type, QWidget* owner,
                                            const std::string& details)
{
    auto box = std::make_unique<QMessageBox>(IconOf(type), QCoreApplication::applicationName(), ToQString(text),
                                             QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    if (!details.empty()) {
        box->setDetailedText(ToQString(details));
        ShowDetailsWhole(*box);
    }
    // Enter closes the box, as OK is its one answer: "Show Details..." is
    // reached by a click or by Tab and Space, and never takes the default
    // on gaining the focus.
    box->setDefaultButton(QMessageBox::Ok);
    for (QAbstractButton* button : box->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button); push && button != box->button(QMessageBox::Ok))
            push->setAutoDefault(false);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Set after the modality, which resets them: a fixed-size box with a
    // title and a close box, nothing to minimise or maximise.
    box->setWindowFlags(box->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    return box;
}
