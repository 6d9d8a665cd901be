#pragma once

#include <QStringList>
#include <QStyle>

class MainServices;
class QAction;
class QDialog;
class QPushButton;

// The common face of the backup and restore dialogs: a group box with plain lines, red
// notes and one button bound to the dialog's action, in a fixed-size dialog.
namespace BackupDialogLayout {

// Lays out the dialog and returns its button. The button follows the action's enabled state
// and shows the action's hint when the main window shows hints.
QPushButton *build(QDialog *dialog, MainServices &services, const QString &groupTitle,
                   const QStringList &lines, const QStringList &redLines, QAction *action,
                   QStyle::StandardPixmap icon);

} // namespace BackupDialogLayout
