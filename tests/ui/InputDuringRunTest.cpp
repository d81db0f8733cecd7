// SPDX-License-Identifier: BSD-3-Clause
// Input that arrives while a run works (the run is one synchronous call
// inside the click on "Rename") is dropped when the run ends: it must not
// start a second run, nor close the dialog before the user sees the result.
#include "MainDialogFixture.h"

#include "engine/StatusTexts.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/PydicomFileSet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;
using namespace fixtures;

namespace {

// A click as the window system delivers it: press and release, queued.
void PostClick(QWidget* widget)
{
    const QPointF centre = widget->rect().center();
    const QPointF global = widget->mapToGlobal(centre);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

void PostKey(QWidget* widget, Qt::Key key)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

struct InputCase
{
    const char* name;
    void (*send)(TestMainDialog& dialog);
};

const InputCase kInputs[] = {
    {"RenameAndExitClicked",
     [](TestMainDialog& d) {
         PostClick(d.GetDlgItem(IDC_RENAME));
         PostClick(d.GetDlgItem(win::IDOK));
     }},
    {"RenameClickedTwice",
     [](TestMainDialog& d) {
         PostClick(d.GetDlgItem(IDC_RENAME));
         PostClick(d.GetDlgItem(IDC_RENAME));
     }},
    {"ExitClicked", [](TestMainDialog& d) { PostClick(d.GetDlgItem(win::IDOK)); }},
    {"ReturnPressed", [](TestMainDialog& d) { PostKey(&d, Qt::Key_Return); }}, // "Rename" is the default button
    {"EscapePressed", [](TestMainDialog& d) { PostKey(&d, Qt::Key_Escape); }},
    {"WindowClosed", [](TestMainDialog& d) { QCoreApplication::postEvent(&d, new QCloseEvent); }},
};

void PrintTo(const InputCase& input, std::ostream* out)
{
    *out << input.name;
}

class InputDuringRunTest : public MainDialogFixture, public ::testing::WithParamInterface<InputCase>
{};

} // namespace

TEST_P(InputDuringRunTest, IsDroppedWhenTheRunEnds)
{
    TempDir temp;
    CopyPydicomFileSet(temp / "set");
    fs::create_directories(temp / "out");
    PickSource(temp / "set");
    PickDest(temp / "out");

    bool sent = false;
    dialog->onStatus = [&](const std::string&) {
        if (!sent)
            GetParam().send(*dialog);
        sent = true;
    };
    // Should more runs start anyway, their copy errors must not wait for a person.
    for (int i = 0; i < 3; ++i)
        MessageBoxSeam::SetNextAnswer(win::IDOK);
    dialog->Click(IDC_RENAME);
    dialog->onStatus = nullptr;
    // The dialog's modal loop goes on after the click.
    QCoreApplication::processEvents();

    EXPECT_TRUE(sent);
    EXPECT_EQ(std::count(dialog->statuses.begin(), dialog->statuses.end(), engine::statustexts::kWorking), 1);
    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->StatusLine(), "Working... (file 30/31)"); // the run's last text stays
    EXPECT_EQ(ListTree(temp / "out").size(), std::size(kPydicomImages));

    // What comes after the run is taken as usual.
    PostClick(dialog->GetDlgItem(win::IDOK));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), win::IDOK);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, InputDuringRunTest, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputCase>& param) { return param.param.name; });
