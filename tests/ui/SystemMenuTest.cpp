// SPDX-License-Identifier: BSD-3-Clause
// The dialog's own system menu, the About box, and the program's icon.
#include "MainDialogFixture.h"

#include "res/StringTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

using namespace win;

using SystemMenuTest = MainDialogFixture;

// The menu holds Close, a separator and the About entry, in that order. The right-click test
// relies on this order when it triggers the first and last actions.
TEST_F(SystemMenuTest, EndsWithASeparatorAndTheAboutEntry)
{
    CMenu* menu = dialog->GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    // Fatal on a mismatch, since the checks below read positions 0 to 2.
    ASSERT_EQ(menu->GetMenuItemCount(), 3);
    EXPECT_EQ(menu->GetMenuItemID(0), static_cast<int>(SC_CLOSE));
    EXPECT_EQ(menu->GetMenuItemID(1), 0); // separator
    EXPECT_EQ(menu->GetMenuItemID(2), static_cast<int>(IDM_ABOUT));
    EXPECT_EQ(menu->GetMenuString(2), "&About Vantrel...");
    // The literal pins the wording, and this ties the entry to the string table.
    EXPECT_EQ(menu->GetMenuString(2), LoadResourceString(IDS_ABOUT_MENU));
}

TEST_F(SystemMenuTest, CommandsSixteenToThirtyOneOpenTheAboutBoxOneAtATime)
{
    int opened = 0;
    // These ids differ only in their low four bits (0x10 to 0x1F), which Windows reserves for
    // itself in WM_SYSCOMMAND.
    for (unsigned id = 16; id <= 31; ++id) {
        CDialog::SetNextModalAnswer([&](CDialog& box) {
            ++opened;
            EXPECT_EQ(box.windowTitle(), "About Vantrel");
            return IDOK;
        });
        dialog->SendMessage(WM_SYSCOMMAND, id, 0);
        // One box per command: id 16 gives 1, id 31 gives 16.
        EXPECT_EQ(opened, static_cast<int>(id) - 15) << id;
    }
    // 32 is no longer the About command: no box, and the dialog stays.
    CDialog::SetNextModalAnswer([&](CDialog&) {
        ++opened;
        return IDOK;
    });
    dialog->SendMessage(WM_SYSCOMMAND, 32, 0);
    EXPECT_EQ(opened, 16);
    EXPECT_TRUE(dialog->isVisible());
    // The answer queued for 32 was not used, so it must be dropped or it would still be queued for
    // a later modal dialog.
    CDialog::ResetModalAnswers();
}

TEST_F(SystemMenuTest, MenuEntryAndRightClickReachTheHandler)
{
    QMenu* menu = dialog->GetSystemMenu(false)->GetSafeHmenu();

    // A right-click on the dialog's background opens the menu...
    const QPoint background(2, dialog->height() - 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, background, dialog->mapToGlobal(background));
    // sendEvent delivers the event before it returns, so the menu can be checked at once.
    QApplication::sendEvent(dialog.get(), &click);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // ...and choosing "About" there opens the About box.
    int opened = 0;
    CDialog::SetNextModalAnswer([&](CDialog&) {
        ++opened;
        return IDOK;
    });
    menu->actions().last()->trigger();
    EXPECT_EQ(opened, 1);

    // Its Close closes the dialog.
    menu->actions().first()->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(SystemMenuTest, AboutBoxShowsIconNameVersionAndOk)
{
    // The checks sit inside the callback; without this flag the test would pass if no box opened.
    bool inspected = false;
    CDialog::SetNextModalAnswer([&](CDialog& box) {
        inspected = true;
        const DialogBaseUnits& base = box.BaseUnits();
        // The size is given in dialog units, which scale with the box's font, so the expected
        // pixels come from its own base units.
        EXPECT_EQ(box.size(), MapDialogRect(QRect(0, 0, 235, 55), base).size());
        QStringList texts;
        const QLabel* icon = nullptr;
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                icon = label;
            else
                texts << label->text();
        }
        EXPECT_EQ(texts, QStringList{"Vantrel Version 1.0"});
        EXPECT_TRUE(box.toolTip().contains("1.0.0.1")); // the full version from the version data
        // ASSERT_NE can't be used in a lambda that returns a value, so a non-fatal check is
        // followed by an if that guards the pointer.
        EXPECT_NE(icon, nullptr);
        if (icon) {
            const int size = GetSystemMetrics(SM_CXICON);
            EXPECT_EQ(icon->pixmap().size(), QSize(size, size));
            // Only the position is in dialog units; the icon's size is the system metric in
            // pixels.
            EXPECT_EQ(icon->pos(), MapDialogRect(QRect(11, 17, 20, 20), base).topLeft());
        }
        auto* ok = qobject_cast<QPushButton*>(box.GetDlgItem(IDOK));
        EXPECT_NE(ok, nullptr);
        if (ok) {
            EXPECT_EQ(ok->text(), "OK");
            EXPECT_TRUE(ok->isDefault());
            EXPECT_EQ(ok->geometry(), MapDialogRect(QRect(178, 7, 50, 16), base));
        }
        return IDOK;
    });
    dialog->SendMessage(WM_SYSCOMMAND, IDM_ABOUT, 0);
    EXPECT_TRUE(inspected);
}

TEST_F(SystemMenuTest, TheIconHasEveryShippedSizeAndIsTheDragImage)
{
    const QIcon icon(QString::fromLatin1(kAppIconResource));
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    const QIcon dragged = dialog->QueryDragIcon();
    EXPECT_FALSE(dragged.isNull());
    // Equal cache keys mean both icons share the same data, so no pixels need comparing.
    EXPECT_EQ(dragged.cacheKey(), dialog->windowIcon().cacheKey());
}
