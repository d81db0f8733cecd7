// SPDX-License-Identifier: BSD-3-Clause
// The dialog program's command line on Linux: its own options, Qt's standard
// options passed on to Qt, and every other argument refused; the refusal in
// an error box where no standard error would be read.
#include "CommandLineArguments.h"
#include "RecordingMainDialog.h"

#include "dialog/MessageBox.h"
#include "dialog/WinTypes.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, OwnOptionsAnswerQtsArePassedOnAndAnythingElseIsRefused)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "dialog"},
        {{"-platform", "offscreen"}, "dialog"},
        {{"--platform", "offscreen"}, "dialog"},
        {{"-style", "fusion", "-stylesheet", "look.qss", "-reverse", "-widgetcount"}, "dialog"},
        {{"-style=fusion", "--stylesheet=look.qss", "-qmljsdebugger=port:1234"}, "dialog"},
        {{"-platformtheme", "gtk3", "-platformpluginpath", "/opt/plugins", "-plugin", "evdevtablet"}, "dialog"},
        {{"-qwindowgeometry", "640x480", "-qwindowtitle", "Vantrel", "-qwindowicon", "icon.png"}, "dialog"},
        {{"-display", ":1", "-geometry", "640x480", "-title", "T", "-name", "n", "-icon", "i.png"}, "dialog"},
        {{"-visual", "32", "-nograb", "-dograb", "-session", "abc"}, "dialog"},
        {{"--"}, "dialog"},
        {{"--help"}, "help"},
        {{"-h", "--bogus"}, "help"},
        {{"-style", "fusion", "-V"}, "version"},
        {{"--version"}, "version"},
        {{"--bogus"}, "refused: unknown option '--bogus'"},
        {{"--bogus", "--help"}, "refused: unknown option '--bogus'"},
        {{"-x"}, "refused: unknown option '-x'"},
        {{"FOLDER"}, "refused: unexpected argument 'FOLDER'"},
        {{"-style", "fusion", "/home/user/scan"}, "refused: unexpected argument '/home/user/scan'"},
        {{"-"}, "refused: unexpected argument '-'"},
        {{""}, "refused: unexpected argument ''"},
        {{"--", "--help"}, "refused: unexpected argument '--help'"},
        // Not a form Qt reads: it would be left unread, doing nothing.
        {{"-platform=offscreen"}, "refused: unknown option '-platform=offscreen'"},
        {{"-reverse=yes"}, "refused: unknown option '-reverse=yes'"},
        {{"-style"}, "refused: option '-style' needs a value"},
        {{"--display"}, "refused: option '--display' needs a value"},
        // Windows' help switch names a folder here.
        {{"/?"}, "refused: unexpected argument '/?'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ReadArguments(c.arguments)), c.expected) << Shown(c.arguments);
}

TEST(CommandLine, HelpNamesQtsOptionsAndNoWindowsSwitch)
{
    const std::string help = HelpText();
    EXPECT_EQ(help.rfind("Usage: vantrel [--help] [--version]\n", 0), 0u) << help;
    EXPECT_NE(help.find("-platform NAME"), std::string::npos) << help;
    EXPECT_NE(help.find("-style NAME"), std::string::npos) << help;
    EXPECT_EQ(help.find("/?"), std::string::npos) << help;
    EXPECT_EQ(help.find("Linux"), std::string::npos) << help;
}

// Where nobody reads standard error, the refusal comes in an error box.
TEST(CommandLine, RefusalWithoutStandardErrorIsAnErrorBox)
{
    ResetDialogSeams();
    MessageBoxSeam::SetNextAnswer(win::IDOK);
    EXPECT_EQ(RefuseCommandLine("unknown option '--bogus'", false), 2);
    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unknown option '--bogus'.");
    EXPECT_EQ(boxes[0].details, "Usage: vantrel [--help] [--version]");
    EXPECT_EQ(boxes[0].type & win::MB_ICONMASK, win::MB_ICONERROR);
    EXPECT_EQ(boxes[0].caption, QApplication::applicationName().toStdString());
    ResetDialogSeams();
}

} // namespace
