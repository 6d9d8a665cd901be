/*
 * Turns the program's requests for messages, file names, folders, colours and dialogs into modal
 * Qt dialogs and hands the answers back in the program's own types. File requests pass through
 * qtFilter() and dialogFolder() on their way to QFileDialog; a message passes through qtIcon() and
 * a button table that is read in both directions. The six overrides look at m_unattended first
 * and, when it is set, answer as a cancelled dialog would.
 */
#include "qtinteraction.h"

#include "colours.h"
#include "fixeddialog.h"
#include "programtitle.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

// Reads description and pattern in pairs: "Excel|*.xls;*.xlt" becomes "Excel (*.xls *.xlt)", since
// Qt takes the patterns from the parentheses, separated by spaces.
QString Interaction::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A last part without a partner is dropped; an empty filter splits into one part, so the
    // result is empty.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts.at(i);
        if (!description.contains(pattern))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        else if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries << description;
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

QMessageBox::Icon qtIcon(Interaction::Icon icon)
{
    switch (icon) {
    case Interaction::Icon::Error:
        return QMessageBox::Critical;
    case Interaction::Icon::Warning:
        return QMessageBox::Warning;
    case Interaction::Icon::Information:
        return QMessageBox::Information;
    case Interaction::Icon::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// QFileDialog takes folder and suggested name as one path: "/home/a" and "b.xls" give
// "/home/a/b.xls". With one of them empty the other stands alone.
QString dialogFolder(const Interaction::FileRequest &request)
{
    QString path = request.folder;
    if (!request.fileName.isEmpty())
        path = path.isEmpty() ? request.fileName : path + QLatin1Char('/') + request.fileName;
    return path;
}

// What a box closed without a button answers: the most cautious of its buttons.
Interaction::Button escapeAnswer(Interaction::Buttons buttons)
{
    // Cancel outranks No: Yes, No and Cancel together answer Cancel.
    return buttons.testFlag(Interaction::Cancel) ? Interaction::Cancel
           : buttons.testFlag(Interaction::No)   ? Interaction::No
                                                 : Interaction::Ok;
}

} // namespace

Interaction::Button QtInteraction::message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                           Button focused)
{
    if (m_unattended) {
        // Logged through "%s", so that a percent sign in the text is not read as a format.
        qWarning("%s", qUtf8Printable(text));
        return escapeAnswer(buttons);
    }
    QMessageBox box(qtIcon(icon), ProgramTitle::text(),
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                    QMessageBox::NoButton, parent);
    // A message box has a fixed border too: no minimise or maximise.
    box.setWindowFlags(FixedDialog::borderFlags());
    // Read forwards to add the buttons and backwards to translate the result; a button left out
    // here would be neither shown nor recognised.
    const std::pair<Button, QMessageBox::StandardButton> map[] = {
        {Ok, QMessageBox::Ok}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Cancel, QMessageBox::Cancel}};
    for (const auto &[ours, theirs] : map) {
        if (buttons.testFlag(ours)) {
            QPushButton *button = box.addButton(theirs);
            if (ours == focused)
                box.setDefaultButton(button);
        }
    }
    // Has to agree with escapeAnswer(), so that closing the box and running unattended give the
    // same answer.
    if (buttons.testFlag(Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(No))
        box.setEscapeButton(QMessageBox::No);
    const int pressed = box.exec();
    for (const auto &[ours, theirs] : map) {
        if (pressed == theirs)
            return ours;
    }
    return escapeAnswer(buttons);
}

QString QtInteraction::saveFileName(QWidget *parent, const FileRequest &request)
{
    if (m_unattended)
        return {};
    QFileDialog dialog(parent, request.title, dialogFolder(request), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's option is the negative of the request's flag.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // An accepted dialog with nothing selected counts as cancelled, which keeps constFirst() off
    // an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtInteraction::openFileName(QWidget *parent, const FileRequest &request)
{
    if (m_unattended)
        return {};
    QFileDialog dialog(parent, request.title, dialogFolder(request), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtInteraction::folderName(QWidget *parent, const QString &title, const QString &start)
{
    if (m_unattended)
        return {};
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

std::optional<QColor> QtInteraction::colour(QWidget *parent, const QColor &initial,
                                            QStringList &customColours)
{
    if (m_unattended)
        return std::nullopt;
    // QColorDialog keeps its custom colours for the whole process; both limits hold, so a shorter
    // list fills only its own cells.
    for (int i = 0; i < customColours.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Colours::fromBgrHex(customColours.at(i)));
    QColorDialog dialog(initial, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read back before the cancel check, so custom colours defined in a cancelled dialog are kept.
    for (int i = 0; i < customColours.size() && i < QColorDialog::customCount(); ++i)
        customColours[i] = Colours::toBgrHex(QColorDialog::customColor(i));
    if (!accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

int QtInteraction::exec(QDialog &dialog)
{
    if (m_unattended)
        return QDialog::Rejected;
    return dialog.exec();
}
