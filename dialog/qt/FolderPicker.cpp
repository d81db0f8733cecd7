// SPDX-License-Identifier: BSD-3-Clause
#include "FolderPicker.h"

#include "TextConvert.h"

#include "dialog/Toolkit.h"
#include "dialog/WinTypes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QUrl>

namespace {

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

QtFolderPicker::QtFolderPicker(const BrowseInfo& info)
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

QtFolderPicker::~QtFolderPicker() = default;

void QtFolderPicker::SetSelection(const std::string& folder)
{
    m_dialog->setDirectory(ToQString(folder));
}

bool QtFolderPicker::NewFolderAllowed() const
{
    // A desktop's dialog reads the option; Qt's also loses its button.
    return !m_dialog->testOption(QFileDialog::ReadOnly);
}

std::vector<std::string> QtFolderPicker::SidebarPlaces() const
{
    std::vector<std::string> places;
    for (const QUrl& url : m_dialog->sidebarUrls())
        places.push_back(ToStdString(url.toLocalFile()));
    return places;
}

std::string QtFolderPicker::Exec()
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
    QtFolderPicker picker(info);
    if (std::optional<std::string> answer = toolkit::TakeFolderPickerAnswer()) {
        toolkit::RecordFolderPicker(FolderPickerRequest{info.owner, ToStdString(picker.Dialog().windowTitle()),
                                                        ToStdString(picker.Dialog().directory().absolutePath()),
                                                        picker.NewFolderAllowed(), info.flags, picker.SidebarPlaces()});
        return *answer;
    }
    return picker.Exec();
}
