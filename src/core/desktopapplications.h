#pragma once

#include <QString>
#include <QStringList>

// The programs a desktop offers for a kind of file: the applications' .desktop entries
// (in <data folder>/applications) whose MimeType names it, by their Japanese name where
// they have one. Hidden entries and those that ask not to be shown are left out.
namespace DesktopApplications {

QStringList forMimeType(const QString &mimeType, const QStringList &dataFolders);
// The same in the folders of this user and this computer.
QStringList forMimeType(const QString &mimeType);

} // namespace DesktopApplications
