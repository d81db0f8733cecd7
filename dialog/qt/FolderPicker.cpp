// SPDX-License-Identifier: BSD-3-Clause
#include "FolderPicker.h"

#include "AnswerQueue.h"
#include "TextConvert.h"
#include "WinTypes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QUrl>

namespace {

AnswerQueue<std::string, FolderPickerRequest>& Seam()
{
    static AnswerQueue<std::string, FolderPickerRequest> seam;
    return seam;
}

QToolButton* NewFolderButton(QFileDialog& dialog)
{
    return dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
}

std::string UserName()
{
    const QString user = qEnvironmentVariable("USER");
    return ToStdString(user.isEmpty() ? QDir::home().dirName() : user);
}

} // namespace

std::vector<std::string> RemovableMediaPlaces(const std::string& user, const std::string& root)
{
    // /media itself: Debian mounts a CD at /media/cdrom0, a USB drive at
    // /media/usb0, when no desktop service mounts it under the user's name.
    std::vector<std::string> candidates{root + "/media"};
    // A user name from the environment names one folder, never a path.
    if (!user.empty() && user != "." && user != ".." && user.find('/') == std::string::npos) {
        candidates.push_back(root + "/media/" + user);     // udisks2 on Debian and Ubuntu
        candidates.push_back(root + "/run/media/" + user); // udisks2 elsewhere
    }
    candidates.push_back(root + "/mnt");
    std::vector<std::string> places;
    for (const std::string& candidate : candidates)
        if (QFileInfo(ToQString(candidate)).isDir())
            places.push_back(candidate);
    return places;
}

FolderPicker::FolderPicker(const BrowseInfo& info)
    : m_dialog(std::make_unique<QFileDialog>(info.owner, ToQString(info.title)))
{
    m_dialog->setFileMode(QFileDialog::Directory);
    m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setWindowModality(info.owner ? Qt::WindowModal : Qt::ApplicationModal);
    m_dialog->setDirectory(QDir::homePath());
    // A file set usually arrives on a CD or a USB drive.
    QList<QUrl> sidebar{QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(QDir::rootPath())};
    for (const std::string& place : RemovableMediaPlaces(UserName()))
        sidebar.append(QUrl::fromLocalFile(ToQString(place)));
    m_dialog->setSidebarUrls(sidebar);
    if (info.flags & win::BIF_NONEWFOLDERBUTTON) {
        // Read-only also takes "New Folder" off the context menu.
        m_dialog->setOption(QFileDialog::ReadOnly, true);
        if (QToolButton* button = NewFolderButton(*m_dialog))
            button->hide();
    }
    if (info.callback)
        info.callback(*this, win::BFFM_INITIALIZED, 0, info.data);
}

FolderPicker::~FolderPicker() = default;

void FolderPicker::SetSelection(const std::string& folder)
{
    m_dialog->setDirectory(ToQString(folder));
}

bool FolderPicker::NewFolderAllowed() const
{
    // A desktop's dialog reads the option; Qt's also loses its button.
    return !m_dialog->testOption(QFileDialog::ReadOnly);
}

std::vector<std::string> FolderPicker::SidebarPlaces() const
{
    std::vector<std::string> places;
    for (const QUrl& url : m_dialog->sidebarUrls())
        places.push_back(ToStdString(url.toLocalFile()));
    return places;
}

std::string FolderPicker::Exec()
{
    if (m_dialog->exec() != QDialog::Accepted)
        return std::string();
    const QStringList chosen = m_dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::string();
    // Only a folder that exists on disk is a file-system path.
    const QFileInfo folder(chosen.first());
    if (!folder.isDir())
        return std::string();
    return ToStdString(QDir::toNativeSeparators(chosen.first()));
}

std::string BrowseForFolderPath(const BrowseInfo& info)
{
    FolderPicker picker(info);
    if (std::optional<std::string> answer = Seam().Take()) {
        Seam().Record(FolderPickerRequest{info.owner, ToStdString(picker.Dialog().windowTitle()),
                                          ToStdString(picker.Dialog().directory().absolutePath()),
                                          picker.NewFolderAllowed(), picker.SidebarPlaces()});
        return *answer;
    }
    return picker.Exec();
}

void FolderPickerSeam::SetNextAnswer(const std::string& folder)
{
    Seam().Push(folder);
}

std::vector<FolderPickerRequest> FolderPickerSeam::TakeRequests()
{
    return Seam().TakeRequests();
}

void FolderPickerSeam::Reset()
{
    Seam().Clear();
}
