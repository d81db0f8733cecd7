// SPDX-License-Identifier: BSD-3-Clause
// The dialog layer on its own: dialog units, controls built from a
// template, message maps, data exchange and the folder picker's setup.
#include "dialog/Dialog.h"
#include "dialog/DiscardInput.h"
#include "dialog/qt/FolderPicker.h"
#include "fixtures/FixtureBuilder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace win;

// Horizontal units are quarters of the base width and vertical ones eighths of the base height. On
// a base of 6 x 13, x 161 gives 161*6/4 = 241.5, expected as 242, and y 121 gives 121*13/8 =
// 196.625, expected as 197.
TEST(DialogUnits, ConvertWithQuarterWidthAndEighthHeightRounded)
{
    struct Case
    {
        QRect units;
        DialogBaseUnits base;
        QRect pixels;
    };
    // Width and height are converted by themselves, not taken as the distance between two
    // converted edges. The row with base {7, 15} tells the two apart: width 50 gives 87.5 and so
    // 88, while a right edge of 211 would land on 369 and leave only 369 - 282 = 87.
    const Case cases[] = {
        // The dialog manager's classic 8-point base units: 6 x 13.
        {{161, 121, 50, 14}, {6, 13}, {242, 197, 75, 23}}, // "Exit"
        {{78, 20, 182, 12}, {6, 13}, {117, 33, 273, 20}},  // source folder field
        {{0, 0, 296, 148}, {6, 13}, {0, 0, 444, 241}},     // the main dialog
        {{161, 121, 50, 14}, {7, 15}, {282, 227, 88, 26}}, {{7, 7, 282, 53}, {8, 16}, {14, 14, 564, 106}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels) << c.units.x() << "," << c.units.y();
    // -3*6/4 is -4.5, a tie below zero: adding a half and rounding down would give -4 instead.
    EXPECT_EQ(DialogUnitsToPixels(-3, 6, 4), -5); // rounds away from zero both ways
}

TEST(DialogUnits, BaseUnitsFollowTheFont)
{
    // Sizes are set in pixels, so the comparison doesn't depend on the screen's resolution.
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogBaseUnits a = BaseUnitsOf(small);
    const DialogBaseUnits b = BaseUnitsOf(large);
    EXPECT_GT(a.x, 0);
    EXPECT_GT(b.x, a.x);
    EXPECT_GT(b.y, a.y);
    // The vertical unit must equal the font's full line height exactly; the horizontal one is only
    // checked to be positive and to grow with the font.
    EXPECT_EQ(a.y, QFontMetrics(small).height());
}

namespace {

// A dialog of its own, to watch the message map route clicks.
const DialogTemplate kProbeTemplate{
    900,
    "Probe",
    0,
    0,
    100,
    50,
    "MS Shell Dlg",
    8,
    DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    {
        {IDOK, ControlKind::PushButton, "OK", 5, 30, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
        {10, ControlKind::Edit, "", 5, 5, 90, 12, WS_BORDER | WS_TABSTOP | WS_VISIBLE},
        {11, ControlKind::PushButton, "Go", 50, 30, 40, 14, WS_TABSTOP | WS_VISIBLE},
        {12, ControlKind::CheckBox, "Tick", 5, 18, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    },
};

// Ties the template's control IDs to fields and a handler: 10 to text, 12 to tick, 11 to both go
// and OnGo. An ID changed in the template has to change in DoDataExchange, in the message map and
// in the test's look-ups too.
class ProbeDialog : public CDialog
{
public:
    ProbeDialog() : CDialog(kProbeTemplate) {}

    std::string text = "initial";
    // Holds the check box state as a number: 1 is ticked, 0 is not. It starts at 1 so that a box
    // left at its unticked default would be noticed.
    int tick = 1;
    int goClicks = 0;
    CButton go;

protected:
    // One function serves both directions, with pDX carrying which way the data goes. It runs
    // again on every UpdateData call, so DDX_Control must accept a button that is already bound.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 10, text);
        DDX_Check(pDX, 12, tick);
        DDX_Control(pDX, 11, go);
    }
    void OnGo() { ++goClicks; }

    DECLARE_MESSAGE_MAP()
};

// Only 11 has an entry, which leaves 12 as the control whose clicks find no handler.
BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
    ON_BN_CLICKED(11, &ProbeDialog::OnGo)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, RoutesClicksAndExchangesDataBothWays)
{
    ProbeDialog probe;
    probe.Create();
    auto* edit = qobject_cast<QLineEdit*>(probe.GetDlgItem(10));
    auto* tick = qobject_cast<QAbstractButton*>(probe.GetDlgItem(12));
    // OnInitDialog wrote the fields to the controls.
    EXPECT_EQ(edit->text(), "initial");
    EXPECT_TRUE(tick->isChecked());
    ASSERT_TRUE(probe.go.IsBound());
    EXPECT_EQ(probe.go.GetSafeHwnd(), probe.GetDlgItem(11));

    // A click on the real widget has to arrive at OnGo through the message map, just as the
    // hand-made WM_COMMAND below does; the counter shows that each way calls the handler exactly
    // once.
    qobject_cast<QAbstractButton*>(probe.GetDlgItem(11))->click();
    EXPECT_EQ(probe.goClicks, 1);
    probe.SendMessage(WM_COMMAND, MakeCommandParam(11, BN_CLICKED));
    EXPECT_EQ(probe.goClicks, 2);
    probe.SendMessage(WM_COMMAND, MakeCommandParam(12, BN_CLICKED)); // unmapped: nothing happens
    EXPECT_EQ(probe.goClicks, 2);

    // The return value tells whether the window was disabled before the call, not whether the call
    // succeeded, hence false here and true when it is enabled again.
    EXPECT_TRUE(probe.go.EnableWindow(false) == false); // was enabled
    EXPECT_FALSE(probe.go.IsWindowEnabled());
    EXPECT_TRUE(probe.go.EnableWindow(true)); // was disabled

    // Changing the widgets leaves the fields alone until UpdateData(true) reads them back;
    // UpdateData(false) copies the other way.
    edit->setText("typed");
    tick->setChecked(false);
    probe.UpdateData(true);
    EXPECT_EQ(probe.text, "typed");
    EXPECT_EQ(probe.tick, 0);
    probe.text = "stored";
    probe.UpdateData(false);
    EXPECT_EQ(edit->text(), "stored");
}

TEST(FolderPicker, IsTheDesktopsFolderDialogWithTheSelectionNewFolderButtonAndPlacesAsAsked)
{
    fixtures::TempDir temp;
    struct Case
    {
        unsigned flags;
        bool newFolderButton;
    };
    const Case cases[] = {
        {BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON, false},
        {BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, true},
    };
    for (const Case& c : cases) {
        BrowseInfo info;
        info.title = "Pick one";
        info.flags = c.flags;
        info.data = temp.Path().c_str();
        // The starting folder arrives as an untyped pointer in data, so the callback needs no
        // captures. The dialog is never shown here, yet its directory is checked below, so the
        // initialized message must be sent while the picker is being set up.
        info.callback = [](FolderPicker& picker, unsigned message, long, const void* data) {
            if (message == BFFM_INITIALIZED)
                picker.SetSelection(static_cast<const char*>(data));
            return 0;
        };
        QtFolderPicker picker(info);
        QFileDialog& dialog = picker.Dialog();
        EXPECT_EQ(dialog.windowTitle(), "Pick one");
        // The desktop's own dialog where it has one; Qt's (this test's) otherwise.
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), temp.Path());
        EXPECT_EQ(picker.NewFolderAllowed(), c.newFolderButton);
        const QToolButton* newFolder = dialog.findChild<QToolButton*>("newFolderButton");
        ASSERT_NE(newFolder, nullptr);
        // isVisible() would be false for every child of a dialog that isn't shown, so the test
        // asks whether the button was itself hidden. Hiding or disabling it is enough to count as
        // not offered.
        EXPECT_EQ(!newFolder->isHidden() && newFolder->isEnabled(), c.newFolderButton);
        // A person can type a path: the dialog has its line edit.
        EXPECT_NE(dialog.findChild<QLineEdit*>(), nullptr);

        // Home and the root first, then where removable media appear.
        const std::vector<std::string> places = picker.SidebarPlaces();
        ASSERT_GE(places.size(), 2u);
        EXPECT_EQ(places[0], QDir::homePath().toStdString());
        EXPECT_EQ(places[1], "/");
        // The remaining places depend on the machine running the test, so /mnt is looked for only
        // where it exists, and at no fixed position.
        if (QFileInfo("/mnt").isDir()) {
            EXPECT_NE(std::find(places.begin(), places.end(), "/mnt"), places.end());
        }
        for (const QUrl& url : dialog.sidebarUrls())
            EXPECT_TRUE(QFileInfo(url.toLocalFile()).isDir()) << url.toString().toStdString();
    }
}

TEST(FolderPicker, OffersOnlyTheRemovableMediaPlacesThatExist)
{
    // Paths are relative to a temporary root, which keeps the machine's own mounts out of the
    // result. Order counts, as whole vectors are compared. In the row with "../media/alice", that
    // name joined to /media would lead to a folder that exists, so an existence check alone would
    // wrongly offer it.
    struct Case
    {
        const char* what;
        std::vector<std::string> existing; // below the root
        std::string user;
        std::vector<std::string> expected; // below the root
    };
    const Case cases[] = {
        {"all four",
         {"media/alice", "run/media/alice", "mnt"},
         "alice",
         {"/media", "/media/alice", "/run/media/alice", "/mnt"}},
        {"only another user's", {"media/bob", "run/media/bob"}, "alice", {"/media"}},
        {"udisks2 and /mnt", {"media/alice", "mnt"}, "alice", {"/media", "/media/alice", "/mnt"}},
        // Debian mounts a CD at /media/cdrom0 when no desktop service does.
        {"a CD mounted by the system", {"media/cdrom0"}, "alice", {"/media"}},
        {"no user name", {"media/alice", "mnt"}, "", {"/media", "/mnt"}},
        {"a user name that is a path", {"media/alice", "mnt"}, "../media/alice", {"/media", "/mnt"}},
        {"none", {}, "alice", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each row keeps folders made for an earlier one from being found.
        // Creating media/alice also creates media, which is why "/media" is expected without being
        // listed.
        fixtures::TempDir root;
        for (const std::string& folder : c.existing)
            std::filesystem::create_directories(root / folder);
        std::vector<std::string> expected;
        for (const std::string& place : c.expected)
            expected.push_back(root.Path() + place);
        EXPECT_EQ(RemovableMediaPlaces(c.user, root.Path()), expected);
    }
}

namespace {

// Records the type of every event that reaches it.
class EventProbe : public QWidget
{
public:
    std::vector<QEvent::Type> received;

    bool Received(QEvent::Type type) const
    {
        return std::find(received.begin(), received.end(), type) != received.end();
    }

protected:
    // Qt hands a widget its events through this function, so an event dropped from the queue
    // leaves no entry. Recording comes before the base class handles the event.
    bool event(QEvent* event) override
    {
        received.push_back(event->type());
        return QWidget::event(event);
    }
};

QMouseEvent* MouseEvent(QEvent::Type type)
{
    // Allocated with new because postEvent takes ownership and deletes the event. On release, the
    // left button is the cause but no longer among the buttons held down.
    return new QMouseEvent(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                           type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

} // namespace

TEST(DiscardInputScope, DropsTheInputThatArrivedWhileItLivedAndDeliversEverythingElse)
{
    EventProbe probe;
    probe.resize(60, 20);
    probe.show();
    // Showing the widget causes events of its own, a repaint among them. They are worked off and
    // forgotten first, so that an UpdateRequest found later comes from the update() call below.
    QCoreApplication::processEvents();
    probe.received.clear();

    struct Input
    {
        QEvent::Type type;
        // A factory rather than an event, since a posted event is used up and each kind is posted
        // twice. The lambdas spell out QEvent* as their return type to fit this pointer.
        QEvent* (*make)();
    };
    const Input inputs[] = {
        {QEvent::MouseButtonPress, []() -> QEvent* { return MouseEvent(QEvent::MouseButtonPress); }},
        {QEvent::MouseButtonRelease, []() -> QEvent* { return MouseEvent(QEvent::MouseButtonRelease); }},
        {QEvent::MouseButtonDblClick, []() -> QEvent* { return MouseEvent(QEvent::MouseButtonDblClick); }},
        {QEvent::KeyPress, []() -> QEvent* { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier); }},
        {QEvent::KeyRelease,
         []() -> QEvent* { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier); }},
        {QEvent::Wheel,
         []() -> QEvent* {
             return new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false);
         }},
        {QEvent::Shortcut, []() -> QEvent* { return new QShortcutEvent(QKeySequence(Qt::Key_F1), 1); }},
        {QEvent::ContextMenu,
         []() -> QEvent* { return new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5)); }},
        {QEvent::Close, []() -> QEvent* { return new QCloseEvent; }},
    };
    {
        // The inner braces set this object's lifetime. No processEvents call follows them before
        // the checks, so the scope itself must have delivered the User event and the repaint by
        // the time it ends.
        const DiscardInputScope busy;
        for (const Input& input : inputs)
            QCoreApplication::postEvent(&probe, input.make());
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        probe.update(); // a repaint request
    }
    for (const Input& input : inputs)
        EXPECT_FALSE(probe.Received(input.type)) << input.type;
    EXPECT_TRUE(probe.Received(QEvent::User));
    EXPECT_TRUE(probe.Received(QEvent::UpdateRequest));

    // Once the scope has ended, input is taken again.
    probe.received.clear();
    // The same inputs now have to arrive, which also proves that the probe can receive each kind
    // and that their absence above was the scope's doing.
    for (const Input& input : inputs)
        QCoreApplication::postEvent(&probe, input.make());
    QCoreApplication::processEvents();
    for (const Input& input : inputs)
        EXPECT_TRUE(probe.Received(input.type)) << input.type;
}
