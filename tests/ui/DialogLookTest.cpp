// SPDX-License-Identifier: BSD-3-Clause
// What the user sees of the dialogs: status texts shown whole, folder rows
// in line, fixed-size windows without minimise or maximise buttons, and
// message boxes that carry the program's name.
#include "MainDialogFixture.h"

#include "ui/AboutDialog.h"
#include "ui/RenamerApp.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <string>

using namespace win;

namespace {

// Every text a run can put into the status line, the widest counts included.
const char* const kStatusTexts[] = {
    "Working...",
    "Working... (file 99999/100000)",
    "DONE!",
    "DONE!  Could not remove source files/folders.",
};

// Sets the application's font for the dialogs made while it lives.
class ScopedAppFont
{
public:
    explicit ScopedAppFont(const QFont& font) : m_previous(QApplication::font()) { QApplication::setFont(font); }
    ~ScopedAppFont() { QApplication::setFont(m_previous); }

private:
    QFont m_previous;
};

QFont DesktopFont()
{
    return QApplication::font();
}

QFont LargeFont()
{
    QFont font = QApplication::font();
    font.setPointSize(16);
    return font;
}

// Digits and capitals are wide against the average letter in a fixed font.
QFont FixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

struct FontCase
{
    const char* name;
    QFont (*font)();
};

const FontCase kFonts[] = {{"DesktopFont", DesktopFont}, {"LargeFont", LargeFont}, {"FixedFont", FixedFont}};

void PrintTo(const FontCase& font, std::ostream* out)
{
    *out << font.name;
}

class StatusLineTest : public ::testing::TestWithParam<FontCase>
{};

bool Fixed(Qt::WindowFlags flags)
{
    return !(flags & Qt::WindowMaximizeButtonHint) && !(flags & Qt::WindowMinimizeButtonHint) &&
           (flags & Qt::MSWindowsFixedSizeDialogHint);
}

} // namespace

TEST_P(StatusLineTest, ShowsEveryRunTextWholeInsideTheDialog)
{
    const ScopedAppFont font(GetParam().font());
    TestMainDialog dialog;
    dialog.Create();
    dialog.show();
    QLabel* status = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_STATUS));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(dialog.rect().contains(status->geometry()));
    for (const char* text : kStatusTexts) {
        dialog.ShowStatus(text);
        EXPECT_EQ(dialog.StatusLine(), text);
        EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(QString::fromUtf8(text)))
            << text;
        EXPECT_GE(status->contentsRect().height(), status->fontMetrics().height()) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, StatusLineTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& param) { return param.param.name; });

TEST_F(MainDialogFixture, EachFolderFieldAndItsButtonShareOneRow)
{
    const QRect source = dialog->GetDlgItem(IDC_SOURCE_FOLDER)->geometry();
    const QRect dest = dialog->GetDlgItem(IDC_DEST_FOLDER)->geometry();
    const QRect sourceButton = dialog->GetDlgItem(IDC_BROWSE_SOURCE)->geometry();
    const QRect destButton = dialog->GetDlgItem(IDC_BROWSE_DEST)->geometry();

    EXPECT_EQ(sourceButton.top(), source.top());
    EXPECT_EQ(sourceButton.height(), source.height());
    EXPECT_EQ(destButton.top(), dest.top());
    EXPECT_EQ(destButton.height(), dest.height());
    // The two rows line up with each other.
    EXPECT_EQ(dest.left(), source.left());
    EXPECT_EQ(dest.width(), source.width());
    EXPECT_EQ(destButton.left(), sourceButton.left());
    EXPECT_EQ(destButton.width(), sourceButton.width());
    EXPECT_LT(source.right(), sourceButton.left());
}

TEST_F(MainDialogFixture, DialogsHaveAFixedSizeAndNoMinimiseOrMaximiseButton)
{
    EXPECT_TRUE(Fixed(dialog->windowFlags())) << dialog->windowFlags();
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

    CAboutDialog about;
    about.Create();
    EXPECT_TRUE(Fixed(about.windowFlags())) << about.windowFlags();
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

TEST_F(MainDialogFixture, MessageBoxesAreFixedAndCarryTheProgramsName)
{
    // The program's application object names the program, as at start-up.
    const QString testName = QCoreApplication::applicationName();
    CRenamerApp app;
    app.InitApplication();

    // A real box, looked at and closed once it is up.
    QString title;
    Qt::WindowFlags flags;
    QString details;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        flags = box->windowFlags();
        details = box->detailedText();
        box->accept();
    });
    AfxMessageBox("No DICOMDIR file in the source path.", MB_OK | MB_ICONERROR, dialog.get(), "the details");
    QCoreApplication::setApplicationName(testName);

    EXPECT_EQ(title.toStdString(), "Vantrel");
    EXPECT_TRUE(Fixed(flags)) << flags;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(details.toStdString(), "the details");
}
