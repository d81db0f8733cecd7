// SPDX-License-Identifier: BSD-3-Clause
// The error box as a person meets it, on real widgets: Enter closes it
// wherever the focus is, and unfolded details show every line.
#include "dialog/qt/MessageBox.h"
#include "dialog/WinTypes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextEdit>

#include <memory>
#include <string>

namespace {

const std::string kText = "Error copying/moving file(s).\nMake sure the source folder is readable and the\n"
                          "destination folder is writeable.";

// The details of a failed copy into a deep destination folder: a path far
// wider than the box, and no space in it to wrap at.
std::string LongDetails()
{
    std::string folder;
    for (int i = 0; i < 30; ++i)
        folder += "/folder-of-a-long-archive-path-" + std::to_string(i);
    return "Source: /media/cdrom0/DICOM/ST000/SE000/IM000\nDestination: " + folder +
           "/DOE_JOHN.MR.HEAD.03.007.IMA\nReason: File exists";
}

QAbstractButton* DetailsButton(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::ActionRole)
            return button;
    return nullptr;
}

void PressEnter(QWidget& box)
{
    QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

} // namespace

// OK is the box's one answer: Enter gives it, also when the focus is on
// "Show Details..." (where it opens, or where Tab takes it).
TEST(MessageBox, EnterClosesTheBoxWhereverTheFocusIs)
{
    for (const bool focusOnDetails : {false, true}) {
        SCOPED_TRACE(focusOnDetails ? "focus on Show Details" : "focus where the box puts it");
        const std::unique_ptr<QMessageBox> box =
            MakeMessageBox(kText, win::MB_OK | win::MB_ICONERROR, nullptr, LongDetails());
        box->show();
        QApplication::processEvents();
        QAbstractButton* details = DetailsButton(*box);
        ASSERT_NE(details, nullptr);
        if (focusOnDetails)
            details->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();

        PressEnter(*box);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Ok));
    }
}

// Unfolded, the details show all three lines: the long destination wraps
// instead of pushing "Reason:" out of view or off to the side.
TEST(MessageBox, UnfoldedDetailsShowEveryLine)
{
    const std::string details = LongDetails();
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(kText, win::MB_OK | win::MB_ICONERROR, nullptr, details);
    box->show();
    QApplication::processEvents();
    QAbstractButton* button = DetailsButton(*box);
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();

    auto* field = box->findChild<QTextEdit*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->toPlainText().toStdString(), details);
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "lines out of view below";
    EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0) << "text out of view to the side";
    // The field lies within the box, whose fixed size took it in.
    EXPECT_LE(field->mapTo(box.get(), QPoint(0, field->height())).y(), box->height());
}

// A box without details has nothing to unfold: OK alone, Enter closes it.
TEST(MessageBox, WithoutDetailsHasOnlyOk)
{
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox("No DICOMDIR file in the source path.", win::MB_OK | win::MB_ICONERROR, nullptr, "");
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->findChild<QTextEdit*>(), nullptr);
    PressEnter(*box);
    EXPECT_FALSE(box->isVisible());
}
