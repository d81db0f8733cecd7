// SPDX-License-Identifier: BSD-3-Clause
// The main dialog: start state, folder pickers, the DICOMDIR test, runs of
// real file sets started with "Rename", its layout and the minimised icon.
#include "MainDialogFixture.h"

#include "engine/Messages.h"
#include "ui/DialogTexts.h"
#include "engine/StatusTexts.h"
#include "fixtures/FixtureBuilder.h"
#include "fixtures/PydicomFileSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace fixtures;

namespace {

std::vector<std::string> PydicomNames(bool dated)
{
    std::vector<std::string> names;
    for (const PydicomImage& image : kPydicomImages)
        names.push_back(dated ? image.dated : image.name);
    std::sort(names.begin(), names.end());
    return names;
}

// "Working..." and the progress texts of the first `shown` of `count` files.
std::vector<std::string> ProgressTexts(int count, int shown)
{
    std::vector<std::string> texts{engine::statustexts::kWorking};
    for (int i = 0; i < shown; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, engine::statustexts::kWorkingFile, i, count);
        texts.push_back(text);
    }
    return texts;
}

// An image of a typed-over set: a header unlike any in pydicom's set.
ImageHeader TypedImage(int instance)
{
    ImageHeader header;
    header.patientName = "ROE^TYPED";
    header.modality = "CT";
    header.studyDescription = "TYPED";
    header.seriesNumber = "7";
    header.instanceNumber = std::to_string(instance);
    return header;
}

using MainDialogTest = MainDialogFixture;

} // namespace

TEST_F(MainDialogTest, StartsEmptyWithRenameAndOptionsDisabledAndFocusOnExit)
{
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Vantrel");
    EXPECT_EQ(dialog->EditText(IDC_SOURCE_FOLDER), "");
    EXPECT_EQ(dialog->EditText(IDC_DEST_FOLDER), "");
    EXPECT_EQ(dialog->StatusLine(), ""); // the template's "Idle..." never shows
    for (int id : {IDC_RENAME, IDC_USE_DATE, IDC_DELETE_SOURCE})
        EXPECT_FALSE(dialog->Button(id)->isEnabled()) << id;
    for (int id : {win::IDOK, IDC_BROWSE_SOURCE, IDC_BROWSE_DEST})
        EXPECT_TRUE(dialog->Button(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog->Button(IDC_USE_DATE)->isChecked());
    EXPECT_FALSE(dialog->Button(IDC_DELETE_SOURCE)->isChecked());
    EXPECT_EQ(dialog->focusWidget(), dialog->Button(win::IDOK));
    EXPECT_FALSE(dialog->windowIcon().isNull());
}

TEST_F(MainDialogTest, TabOrderFollowsTheTemplate)
{
    // Enable everything so that every tab stop takes part.
    for (int id : {IDC_RENAME, IDC_USE_DATE, IDC_DELETE_SOURCE})
        dialog->Button(id)->setEnabled(true);
    const std::vector<QWidget*> expected = {
        dialog->GetDlgItem(win::IDOK),       dialog->GetDlgItem(IDC_SOURCE_FOLDER),
        dialog->GetDlgItem(IDC_DEST_FOLDER), dialog->GetDlgItem(IDC_BROWSE_SOURCE),
        dialog->GetDlgItem(IDC_BROWSE_DEST), dialog->GetDlgItem(IDC_RENAME),
        dialog->GetDlgItem(IDC_USE_DATE),    dialog->GetDlgItem(IDC_DELETE_SOURCE),
    };
    std::vector<QWidget*> chain;
    QWidget* widget = expected.front();
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != expected.front() && chain.size() < 20);
    EXPECT_EQ(chain, expected);
}

TEST_F(MainDialogTest, AcceptedSourceFillsBothFoldersAndEnablesTheRun)
{
    // The DICOMDIR is also found under the names a CD mounted without Rock
    // Ridge shows.
    for (const char* name : {"DICOMDIR", "dicomdir", "DICOMDIR;1"}) {
        SCOPED_TRACE(name);
        TempDir temp;
        const std::string folder = temp / "set";
        WriteFileSet(folder, {{"IMG1", TypedImage(1)}});
        if (std::string(name) != "DICOMDIR")
            fs::rename(folder + "/DICOMDIR", folder + "/" + name);

        TestMainDialog fresh;
        fresh.Create();
        FolderPickerSeam::SetNextAnswer(folder);
        fresh.Click(IDC_BROWSE_SOURCE);

        EXPECT_EQ(fresh.EditText(IDC_SOURCE_FOLDER), folder);
        EXPECT_EQ(fresh.EditText(IDC_DEST_FOLDER), folder);
        for (int id : {IDC_RENAME, IDC_USE_DATE, IDC_DELETE_SOURCE})
            EXPECT_TRUE(fresh.Button(id)->isEnabled()) << id;
        EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());

        const std::vector<FolderPickerRequest> pickers = FolderPickerSeam::TakeRequests();
        ASSERT_EQ(pickers.size(), 1u);
        EXPECT_EQ(pickers[0].title, "Select a DICOM folder...");
        EXPECT_FALSE(pickers[0].newFolderButton); // the source picker makes no folders
        EXPECT_EQ(pickers[0].owner, &fresh);
        // Home and the root, then where CDs and USB drives appear.
        ASSERT_GE(pickers[0].sidebar.size(), 2u);
        EXPECT_EQ(pickers[0].sidebar[0], QDir::homePath().toStdString());
        EXPECT_EQ(pickers[0].sidebar[1], "/");

        // The accepted folder is where the next picker opens.
        FolderPickerSeam::SetNextAnswer("");
        fresh.Click(IDC_BROWSE_DEST);
        const std::vector<FolderPickerRequest> next = FolderPickerSeam::TakeRequests();
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].initialFolder, folder);

        // The DICOMDIR under that name is the one the run reads: its image is
        // renamed in place.
        fresh.Click(IDC_RENAME);
        EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
        std::vector<std::string> expected{name, "ROE_TYPED.CT.TYPED.7.1.IMA"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListTree(folder), expected);
    }
}

TEST_F(MainDialogTest, RejectedSourceShowsTheErrorAndChangesNothing)
{
    struct Case
    {
        const char* what;
        void (*prepare)(const std::string& folder);
    };
    const Case cases[] = {
        {"no DICOMDIR", [](const std::string&) {}},
        {"a sub-folder named DICOMDIR", [](const std::string& folder) { fs::create_directory(folder + "/DICOMDIR"); }},
        {"only image folders",
         [](const std::string& folder) {
             fs::copy(std::string(kPydicomDicomDirTests) + "/98892001", folder + "/98892001",
                      fs::copy_options::recursive);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        c.prepare(temp.Path());
        dialog->Edit(IDC_DEST_FOLDER)->setText("typed");
        MessageBoxSeam::SetNextAnswer(win::IDOK);
        PickSource(temp.Path());

        const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "No DICOMDIR file in the source path.");
        EXPECT_EQ(boxes[0].type & win::MB_ICONMASK, win::MB_ICONERROR);
        EXPECT_EQ(boxes[0].caption, QApplication::applicationName().toStdString());
        EXPECT_EQ(boxes[0].owner, dialog.get());

        EXPECT_EQ(dialog->EditText(IDC_DEST_FOLDER), "typed"); // nothing written to the controls
        EXPECT_FALSE(dialog->Button(IDC_RENAME)->isEnabled());

        // The rejected folder is where the next picker opens.
        PickDest("");
        const std::vector<FolderPickerRequest> pickers = FolderPickerSeam::TakeRequests();
        ASSERT_EQ(pickers.size(), 2u);
        EXPECT_EQ(pickers[1].initialFolder, temp.Path());
        // That picker writes the stored folders back to the fields: the
        // rejected one was not kept as either.
        EXPECT_EQ(dialog->EditText(IDC_SOURCE_FOLDER), "");
        EXPECT_EQ(dialog->EditText(IDC_DEST_FOLDER), "");
    }
}

TEST_F(MainDialogTest, CancelledSourcePickerChangesNothing)
{
    dialog->Edit(IDC_SOURCE_FOLDER)->setText("typed");
    PickSource("");
    EXPECT_EQ(dialog->EditText(IDC_SOURCE_FOLDER), "typed");
    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    EXPECT_FALSE(dialog->Button(IDC_RENAME)->isEnabled());

    // No folder was chosen: the next picker opens where the first did, at home.
    PickDest("");
    const std::vector<FolderPickerRequest> pickers = FolderPickerSeam::TakeRequests();
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].initialFolder, QDir::homePath().toStdString());
    EXPECT_EQ(pickers[1].initialFolder, QDir::homePath().toStdString());
}

TEST_F(MainDialogTest, DestinationPickerPutsStoredValuesBackOverTypedOnes)
{
    TempDir temp;
    CopyPydicomFileSet(temp / "set");
    fs::create_directories(temp / "out");
    PickSource(temp / "set");

    struct Case
    {
        const char* what;
        std::string answer;
        std::string expectedDest;
    };
    const Case cases[] = {
        {"cancelled", "", temp / "set"},
        {"confirmed", temp / "out", temp / "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->Edit(IDC_SOURCE_FOLDER)->setText("typed source");
        dialog->Edit(IDC_DEST_FOLDER)->setText("typed destination");
        dialog->Button(IDC_USE_DATE)->setChecked(true);
        PickDest(c.answer);
        EXPECT_EQ(dialog->EditText(IDC_SOURCE_FOLDER), temp / "set");
        EXPECT_EQ(dialog->EditText(IDC_DEST_FOLDER), c.expectedDest);
        EXPECT_FALSE(dialog->Button(IDC_USE_DATE)->isChecked());
    }

    PickDest("");
    const std::vector<FolderPickerRequest> pickers = FolderPickerSeam::TakeRequests();
    ASSERT_EQ(pickers.size(), 4u);
    EXPECT_TRUE(pickers[1].newFolderButton); // the destination picker may make one
    // Each picker opens in the last folder chosen; a cancelled one changes nothing.
    EXPECT_EQ(pickers[1].initialFolder, temp / "set");
    EXPECT_EQ(pickers[2].initialFolder, temp / "set");
    EXPECT_EQ(pickers[3].initialFolder, temp / "out");
}

TEST_F(MainDialogTest, RenameRunsTheFileSetWithItsStatusTextsInOrder)
{
    struct Case
    {
        bool useDate;
        bool deleteSource;
        std::string lastStatus; // after the progress texts; empty: none
    };
    // The set's top-level folders hold sub-folders, which the removal does
    // not empty, so deleting the source ends with the note.
    const Case cases[] = {
        {false, false, ""},
        {true, true, std::string(engine::statustexts::kDone) + engine::statustexts::kRemovalNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleteSource ? "dated, delete source" : "plain copy");
        TempDir temp;
        CopyPydicomFileSet(temp / "set");
        fs::create_directories(temp / "out");
        const std::vector<std::string> sourceBefore = ListTree(temp / "set");
        std::vector<std::string> foldersBefore;
        for (const std::string& entry : sourceBefore)
            if (entry.back() == '/')
                foldersBefore.push_back(entry);

        TestMainDialog run;
        run.Create();
        run.show();
        FolderPickerSeam::SetNextAnswer(temp / "set");
        run.Click(IDC_BROWSE_SOURCE);
        FolderPickerSeam::SetNextAnswer(temp / "out");
        run.Click(IDC_BROWSE_DEST);
        run.Button(IDC_USE_DATE)->setChecked(c.useDate);
        run.Button(IDC_DELETE_SOURCE)->setChecked(c.deleteSource);
        run.Click(IDC_RENAME);

        std::vector<std::string> expected = ProgressTexts(31, 31);
        if (!c.lastStatus.empty())
            expected.push_back(c.lastStatus);
        EXPECT_EQ(run.statuses, expected);
        EXPECT_EQ(run.StatusLine(), expected.back());
        // Each status text writes the options the run read back to their
        // boxes, so the boxes show what the run took.
        EXPECT_EQ(run.Button(IDC_USE_DATE)->isChecked(), c.useDate);
        EXPECT_EQ(run.Button(IDC_DELETE_SOURCE)->isChecked(), c.deleteSource);
        EXPECT_EQ(ListTree(temp / "out"), PydicomNames(c.useDate));
        // Copied: the source is as it was. Moved: only its folders are left.
        EXPECT_EQ(ListTree(temp / "set"), c.deleteSource ? foldersBefore : sourceBefore);
        EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
        // Nothing is disabled again after a run.
        EXPECT_TRUE(run.Button(IDC_RENAME)->isEnabled());
    }
}

TEST_F(MainDialogTest, TakenNameShowsOneErrorBoxAndMovesNothing)
{
    TempDir temp;
    CopyPydicomFileSet(temp / "set");
    // The second image's name is already taken in the destination.
    const std::string taken = temp / (std::string("out/") + kPydicomImages[1].name);
    fs::create_directories(temp / "out");
    WriteBytes(taken, "not to be replaced");
    PickSource(temp / "set");
    PickDest(temp / "out");
    dialog->Button(IDC_DELETE_SOURCE)->setChecked(true);
    const std::vector<std::string> setBefore = ListTree(temp / "set");

    MessageBoxSeam::SetNextAnswer(win::IDOK);
    dialog->Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "1 of 31 destination names are taken.\nThe first is " + taken + ".\nNothing was copied or moved.");
    EXPECT_EQ(boxes[0].type & win::MB_ICONMASK, win::MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, dialog.get());
    // Working no more: the status line is cleared, as after "No images found".
    EXPECT_EQ(dialog->statuses, (std::vector<std::string>{engine::statustexts::kWorking, ""}));
    EXPECT_EQ(dialog->StatusLine(), "");
    EXPECT_EQ(ReadBytes(taken), "not to be replaced");
    EXPECT_EQ(ListTree(temp / "out").size(), 1u);
    EXPECT_EQ(ListTree(temp / "set"), setBefore);
}

// A move stopped after its third image (killed, or the power cut) left
// those under their names and the DICOMDIR describing all: "Rename" again
// finishes it, as if it had never stopped.
TEST_F(MainDialogTest, StoppedMoveIsFinishedByRenamingAgain)
{
    TempDir temp;
    CopyPydicomFileSet(temp / "set");
    for (std::size_t index = 0; index < 3; ++index) {
        std::string path = kPydicomImages[index].fileId;
        std::replace(path.begin(), path.end(), '\\', '/');
        fs::rename(temp / ("set/" + path), temp / (std::string("set/") + kPydicomImages[index].name));
    }
    PickSource(temp / "set");
    dialog->Button(IDC_DELETE_SOURCE)->setChecked(true);
    dialog->Click(IDC_RENAME);

    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    EXPECT_EQ(dialog->StatusLine(), std::string(engine::statustexts::kDone) + engine::statustexts::kRemovalNote);
    std::vector<std::string> files;
    for (const std::string& entry : ListTree(temp / "set"))
        if (entry.back() != '/')
            files.push_back(entry);
    EXPECT_EQ(files, PydicomNames(false)); // every image under its name, none left behind
}

TEST_F(MainDialogTest, TypedOverSourceIsRenamedWithItsOwnDicomDir)
{
    TempDir temp;
    // A: the picked folder. B: typed over it, a set of its own whose names
    // come from its own headers.
    CopyPydicomFileSet(temp / "picked");
    WriteFileSet(temp / "typed", {{"IMG1", TypedImage(1)}, {"DICOM\\S1\\IM2", TypedImage(2)}});
    fs::create_directories(temp / "out");
    const std::vector<std::string> pickedBefore = ListTree(temp / "picked");
    const std::string pickedDicomDir = ReadBytes(temp / "picked/DICOMDIR");

    PickSource(temp / "picked");
    PickDest(temp / "out");
    dialog->Edit(IDC_SOURCE_FOLDER)->setText(QString::fromStdString(temp / "typed"));
    dialog->Button(IDC_DELETE_SOURCE)->setChecked(true);
    dialog->Click(IDC_RENAME);

    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    EXPECT_EQ(ListTree(temp / "out"),
              std::vector<std::string>({"ROE_TYPED.CT.TYPED.7.1.IMA", "ROE_TYPED.CT.TYPED.7.2.IMA"}));
    // B's DICOMDIR and images are gone; its emptied folders stay.
    EXPECT_EQ(ListTree(temp / "typed"), std::vector<std::string>({"DICOM/", "DICOM/S1/"}));
    // A is untouched, its DICOMDIR above all.
    EXPECT_EQ(ListTree(temp / "picked"), pickedBefore);
    EXPECT_EQ(ReadBytes(temp / "picked/DICOMDIR"), pickedDicomDir);
}

// A folder typed over a picked one is checked as a picked one is: without a
// DICOMDIR of its own nothing runs, and the picked folder's is never used.
TEST_F(MainDialogTest, TypedSourceWithoutDicomDirShowsTheMessageAndChangesNothingOnDisk)
{
    struct Case
    {
        const char* what;
        std::string (*typed)(const TempDir& temp);
    };
    const Case cases[] = {
        {"a folder of images only",
         [](const TempDir& temp) {
             fs::create_directories(temp / "images");
             fs::copy(std::string(kPydicomDicomDirTests) + "/98892001", temp / "images/98892001",
                      fs::copy_options::recursive);
             return temp / "images";
         }},
        {"a folder that does not exist", [](const TempDir& temp) { return temp / "missing"; }},
        {"an emptied field", [](const TempDir&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        CopyPydicomFileSet(temp / "picked");
        fs::create_directories(temp / "out");
        const std::string typed = c.typed(temp);
        const std::vector<std::string> before = ListTree(temp.Path());

        TestMainDialog run;
        run.Create();
        run.show();
        FolderPickerSeam::SetNextAnswer(temp / "picked");
        run.Click(IDC_BROWSE_SOURCE);
        FolderPickerSeam::SetNextAnswer(temp / "out");
        run.Click(IDC_BROWSE_DEST);
        run.Edit(IDC_SOURCE_FOLDER)->setText(QString::fromStdString(typed));
        run.Button(IDC_DELETE_SOURCE)->setChecked(true);
        MessageBoxSeam::SetNextAnswer(win::IDOK);
        run.Click(IDC_RENAME);

        const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "No DICOMDIR file in the source path.");
        EXPECT_EQ(boxes[0].type & win::MB_ICONMASK, win::MB_ICONERROR);
        EXPECT_EQ(boxes[0].owner, &run);
        EXPECT_TRUE(run.statuses.empty()); // no run started
        EXPECT_EQ(run.StatusLine(), "");
        EXPECT_EQ(ListTree(temp.Path()), before);
        EXPECT_TRUE(run.Button(IDC_RENAME)->isEnabled());
    }
}

TEST_F(MainDialogTest, CopyErrorKeepsItsTextAndNamesTheFilesAndReasonInItsDetails)
{
    struct Case
    {
        const char* what;
        const char* dest; // below the temporary folder
        void (*prepare)(const TempDir& temp);
        int error; // the system's reason
    };
    const Case cases[] = {
        // A name taken before the run keeps it from starting (TakenNameShowsOneErrorBoxAndMovesNothing).
        {"destination folder missing", "missing", [](const TempDir&) {}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        CopyPydicomFileSet(temp / "set");
        c.prepare(temp);

        TestMainDialog run;
        run.Create();
        FolderPickerSeam::SetNextAnswer(temp / "set");
        run.Click(IDC_BROWSE_SOURCE);
        run.Edit(IDC_DEST_FOLDER)->setText(QString::fromStdString(temp / c.dest));
        MessageBoxSeam::SetNextAnswer(win::IDOK);
        run.Click(IDC_RENAME);

        const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Error copying/moving file(s).\n"
                                 "Make sure the source folder is readable and the\n"
                                 "destination folder is writeable.");
        const std::string source = temp / "set/77654033/CR1/6154";
        const std::string dest = temp / c.dest + "/" + kPydicomImages[0].name;
        EXPECT_NE(boxes[0].details.find(source), std::string::npos) << boxes[0].details;
        EXPECT_NE(boxes[0].details.find(dest), std::string::npos) << boxes[0].details;
        EXPECT_NE(boxes[0].details.find(std::strerror(c.error)), std::string::npos) << boxes[0].details;
    }
}

// A click on "Rename" that runs nothing says why in a box, changes nothing
// (an emptied Destination field would put every image into the root of the
// file system), and the status line no longer shows what the last run ended
// on, as if this click had.
TEST_F(MainDialogTest, RefusedRenameClearsTheLastRunsStatusLine)
{
    struct Case
    {
        const char* what;
        int field;
        std::string (*typed)(const TempDir& temp);
        std::string box;
    };
    const Case cases[] = {
        {"an emptied Destination field", IDC_DEST_FOLDER, [](const TempDir&) { return std::string(); },
         DialogTexts::kNoDestination},
        {"a typed source without a DICOMDIR", IDC_SOURCE_FOLDER, [](const TempDir& temp) { return temp / "missing"; },
         engine::messages::kNoDicomDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        WriteFileSet(temp / "set", {{"IMG1", TypedImage(1)}});
        fs::create_directories(temp / "out");

        TestMainDialog run;
        run.Create();
        run.show();
        FolderPickerSeam::SetNextAnswer(temp / "set");
        run.Click(IDC_BROWSE_SOURCE);
        FolderPickerSeam::SetNextAnswer(temp / "out");
        run.Click(IDC_BROWSE_DEST);
        run.Click(IDC_RENAME);
        ASSERT_EQ(run.StatusLine(), ProgressTexts(1, 1).back());
        const std::size_t statusesOfTheRun = run.statuses.size();
        const std::vector<std::string> before = ListTree(temp.Path());

        run.Edit(c.field)->setText(QString::fromStdString(c.typed(temp)));
        run.Button(IDC_DELETE_SOURCE)->setChecked(true);
        MessageBoxSeam::SetNextAnswer(win::IDOK);
        run.Click(IDC_RENAME);

        const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].type & win::MB_ICONMASK, win::MB_ICONERROR);
        EXPECT_EQ(boxes[0].owner, &run);
        EXPECT_EQ(run.StatusLine(), "");
        EXPECT_EQ(run.statuses.size(), statusesOfTheRun); // no run started
        EXPECT_EQ(ListTree(temp.Path()), before);
        EXPECT_FALSE(fs::exists("/ROE_TYPED.CT.TYPED.7.1.IMA"));
        EXPECT_TRUE(run.Button(IDC_RENAME)->isEnabled());
    }
}

// The source folder written another way as the destination is still the
// source folder: its images are renamed in place, not doubled beside it.
TEST_F(MainDialogTest, SourceFolderSpeltAnotherWayAsDestinationRenamesInPlace)
{
    struct Case
    {
        const char* what;
        std::string (*destination)(const TempDir& temp);
    };
    const Case cases[] = {
        {"with /. at the end", [](const TempDir& temp) { return temp / "set/."; }},
        {"with a slash at the end", [](const TempDir& temp) { return temp / "set/"; }},
        {"through a link",
         [](const TempDir& temp) {
             fs::create_directory_symlink("set", temp / "SET");
             return temp / "SET";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        WriteFileSet(temp / "set", {{"IMG1", TypedImage(1)}, {"IMG2", TypedImage(2)}});
        const std::string original = ReadBytes(temp / "set/IMG2");

        TestMainDialog run;
        run.Create();
        FolderPickerSeam::SetNextAnswer(temp / "set");
        run.Click(IDC_BROWSE_SOURCE);
        run.Edit(IDC_DEST_FOLDER)->setText(QString::fromStdString(c.destination(temp)));
        run.Click(IDC_RENAME);

        EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
        EXPECT_EQ(ListTree(temp / "set"),
                  std::vector<std::string>({"DICOMDIR", "ROE_TYPED.CT.TYPED.7.1.IMA", "ROE_TYPED.CT.TYPED.7.2.IMA"}));
        EXPECT_EQ(ReadBytes(temp / "set/ROE_TYPED.CT.TYPED.7.2.IMA"), original);
    }
}

namespace {

// Notes what the status line showed when the error box came up.
class StatusAtErrorDialog : public TestMainDialog
{
public:
    void ShowError(const std::string& text, const std::string& details) override
    {
        CMainDialog::ShowError(text, details);
        statusBehindBox = statusAtBox; // as the box showed, after the dialog's own steps
    }
    void ShowStatus(const std::string& text) override
    {
        TestMainDialog::ShowStatus(text);
        statusAtBox = StatusLine();
    }
    std::string statusAtBox;
    std::string statusBehindBox = "(no box)";
};

} // namespace

// A DICOMDIR that names no image ends the run before its first file: the
// box says so, and neither behind it nor after it does the status line
// still read "Working...".
TEST_F(MainDialogTest, NoImagesFoundClearsTheStatusLine)
{
    TempDir temp;
    fs::create_directories(temp / "set");
    fs::copy_file(std::string(kPydicomDicomDirTests) + "/DICOMDIR-empty.dcm", temp / "set/DICOMDIR");
    fs::create_directories(temp / "out");

    StatusAtErrorDialog run;
    run.Create();
    run.show();
    FolderPickerSeam::SetNextAnswer(temp / "set");
    run.Click(IDC_BROWSE_SOURCE);
    FolderPickerSeam::SetNextAnswer(temp / "out");
    run.Click(IDC_BROWSE_DEST);
    MessageBoxSeam::SetNextAnswer(win::IDOK);
    run.Click(IDC_RENAME);

    const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, engine::messages::kNothingToTransfer);
    EXPECT_EQ(run.statusBehindBox, "");
    EXPECT_EQ(run.StatusLine(), "");
    EXPECT_TRUE(ListTree(temp / "out").empty());
}

// Two images that would get the same name (a prior and a current study with
// the same description): the details say that the date option tells them
// apart. A name that was taken before the run gets no such hint.
TEST_F(MainDialogTest, SameNameTwiceHintsAtTheDateOption)
{
    TempDir temp;
    ImageHeader prior = TypedImage(1);
    prior.seriesDate = "20200101";
    ImageHeader current = TypedImage(1);
    current.seriesDate = "20240101";
    WriteFileSet(temp / "set", {{"A\\IM1", prior}, {"B\\IM1", current}});
    fs::create_directories(temp / "out");
    fs::create_directories(temp / "taken");
    WriteBytes(temp / "taken/ROE_TYPED.CT.TYPED.7.1.IMA", "here before");

    const std::string hint = "Their series dates differ: \"Use Date in Filenames\" tells them apart.";
    for (const char* dest : {"out", "taken"}) {
        SCOPED_TRACE(dest);
        TestMainDialog run;
        run.Create();
        FolderPickerSeam::SetNextAnswer(temp / "set");
        run.Click(IDC_BROWSE_SOURCE);
        run.Edit(IDC_DEST_FOLDER)->setText(QString::fromStdString(temp / dest));
        MessageBoxSeam::SetNextAnswer(win::IDOK);
        run.Click(IDC_RENAME);

        const std::vector<MessageBoxRequest> boxes = MessageBoxSeam::TakeRequests();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(std::string(dest) == "out" ? "1 of 2 destination names are taken."
                                                                 : "2 of 2 destination names are taken.",
                                      0),
                  0u)
            << boxes[0].text;
        EXPECT_EQ(boxes[0].details.find(hint) != std::string::npos, std::string(dest) == "out") << boxes[0].details;
        EXPECT_EQ(run.StatusLine(), "");
        EXPECT_EQ(ListTree(temp / "set").size(), 5u); // nothing moved
    }

    // With the date the two names differ: no box at all.
    TestMainDialog dated;
    dated.Create();
    FolderPickerSeam::SetNextAnswer(temp / "set");
    dated.Click(IDC_BROWSE_SOURCE);
    fs::remove_all(temp / "out");
    fs::create_directories(temp / "out");
    dated.Edit(IDC_DEST_FOLDER)->setText(QString::fromStdString(temp / "out"));
    dated.Button(IDC_USE_DATE)->setChecked(true);
    dated.Click(IDC_RENAME);
    EXPECT_TRUE(MessageBoxSeam::TakeRequests().empty());
    EXPECT_EQ(ListTree(temp / "out").size(), 2u);
}

TEST_F(MainDialogTest, ExitReadsTheControlsWhileEscapeAndCloseDoNot)
{
    struct Case
    {
        const char* what;
        void (*end)(TestMainDialog& dialog);
        int result;
        bool read;
    };
    const Case cases[] = {
        {"Exit", [](TestMainDialog& d) { d.Click(win::IDOK); }, win::IDOK, true},
        {"Escape",
         [](TestMainDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         },
         win::IDCANCEL, false},
        {"close box", [](TestMainDialog& d) { d.close(); }, win::IDCANCEL, false},
        {"system menu Close", [](TestMainDialog& d) { d.SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0); },
         win::IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMainDialog ending;
        ending.Create();
        ending.show();
        ending.Edit(IDC_SOURCE_FOLDER)->setText("typed");
        c.end(ending);
        EXPECT_FALSE(ending.isVisible());
        EXPECT_EQ(ending.result(), c.result);
        // What the dialog kept, written back to the field.
        ending.UpdateData(false);
        EXPECT_EQ(ending.EditText(IDC_SOURCE_FOLDER), c.read ? "typed" : "");
    }
}

TEST_F(MainDialogFixture, ControlsSitWhereTheTemplatePutsThemInDialogUnits)
{
    const DialogBaseUnits& base = dialog->BaseUnits();
    EXPECT_EQ(dialog->size(), MapDialogRect(QRect(0, 0, 296, 148), base).size());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()); // cannot be resized
    struct Case
    {
        int id;
        QRect units;
    };
    const Case cases[] = {
        {IDOK, {161, 121, 50, 14}},           {IDC_SOURCE_FOLDER, {78, 20, 182, 12}},
        {IDC_DEST_FOLDER, {78, 39, 182, 12}}, {IDC_BROWSE_SOURCE, {266, 20, 13, 12}},
        {IDC_BROWSE_DEST, {266, 39, 13, 12}}, {IDC_RENAME, {85, 121, 50, 14}},
        {IDC_STATUS, {7, 105, 282, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog->GetDlgItem(c.id)->geometry(), MapDialogRect(c.units, base)) << c.id;

    // Texts and kinds as the template has them.
    EXPECT_EQ(dialog->Button(IDOK)->text(), "Exit");
    EXPECT_EQ(dialog->Button(IDC_RENAME)->text(), "Rename");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Button(IDC_USE_DATE)));
    EXPECT_EQ(dialog->Button(IDC_USE_DATE)->text(), "Use Date in Filenames (YYYY-MM-DD)");
    EXPECT_EQ(dialog->Button(IDC_DELETE_SOURCE)->text(), "Delete source upon completion");
    QStringList groups;
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        groups << box->title();
    groups.sort();
    EXPECT_EQ(groups, QStringList({"Options", "Source/Destination"}));
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Source Folder:"));
    EXPECT_TRUE(labels.contains("Destination Folder:"));

    // A caption the desktop font makes too wide is widened, never clipped.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    for (int id : {IDC_USE_DATE, IDC_DELETE_SOURCE})
        EXPECT_GE(dialog->Button(id)->width(), dialog->Button(id)->sizeHint().width()) << id;
}

TEST_F(MainDialogFixture, GroupBoxesLieBehindTheControlsTheySurround)
{
    // A click on a folder field reaches the field, not the frame around it.
    QWidget* field = dialog->GetDlgItem(IDC_SOURCE_FOLDER);
    const QPoint centre = field->geometry().center();
    EXPECT_EQ(dialog->childAt(centre), field);
}

TEST(MinimisedIcon, IsCentredWithDivisionTruncatingTowardZero)
{
    struct Case
    {
        int client;
        int expected;
    };
    // Icon 32 pixels wide.
    const Case cases[] = {{32, 0}, {33, 1}, {34, 1}, {30, 0}, {28, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CMainDialog::IconOffset(c.client, 32), c.expected) << c.client;
}
