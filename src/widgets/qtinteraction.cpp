/*
 * Runs the program's modal dialogs with Qt's widgets and turns their outcome back into the types
 * of Interaction. Save and open requests take the same path: dialogFolder() makes the start path,
 * qtFilter() the filter, and prepareFileDialog() adjusts the dialog before it is shown. While
 * m_unattended is set nothing is shown, and callers get the answer of a cancelled or closed
 * dialog; secret() obtains this through exec(). The two static filter functions work on text alone
 * and must agree with each other, since prepareFileDialog() hides exactly what qtFilter() adds.
 */
#include "qtinteraction.h"

#include "colours.h"
#include "fixeddialog.h"
#include "programtitle.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTreeView>

bool Interaction::filterNamesItsPatterns(const QString &filter)
{
    // The parts alternate between description and pattern, and a last part without a partner is
    // ignored. Semicolons in the pattern become spaces before the comparison, so "Tables (*.a
    // *.b)|*.a;*.b" counts as naming its patterns while "Tables (*.a;*.b)|*.a;*.b" does not.
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return false;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!parts.at(i).contains(pattern))
            return false;
    }
    return true;
}

QString Interaction::qtFilter(const QString &filter)
{
    // Descriptions that name their patterns already are shown as written (the dialog hides
    // the patterns it is given, filterNamesItsPatterns()); Qt still needs the patterns in
    // its own form, which a description in full-width brackets is not.
    if (filterNamesItsPatterns(filter)) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        QStringList entries;
        // "A (*.x)|*.x" becomes "A (*.x) (*.x)": HideNameFilterDetails strips the last bracket,
        // and the one written in the description stays visible.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            const QString pattern = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
            entries << parts.at(i) + QStringLiteral(" (") + pattern + QLatin1Char(')');
        }
        return entries.join(QStringLiteral(";;"));
    }
    // Reached when at least one description lacks its pattern, or when the filter has no complete
    // pair, which gives an empty string.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts.at(i);
        // Qt reads patterns only from ASCII brackets. A description that holds the pattern without
        // any such bracket therefore gets it appended as well; "b (*.y)" is left alone, so
        // "a|*.x|b (*.y)|*.y" gives "a (*.x);;b (*.y)".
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

} // namespace

void QtInteraction::prepareFileDialog(QFileDialog &dialog, const FileRequest &request)
{
    if (Interaction::filterNamesItsPatterns(request.filter))
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // This is the detail list inside Qt's own file dialog. A dialog drawn by the platform has no
    // such child, and then the column widths are left alone.
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (tree == nullptr)
        return;
    QHeaderView *header = tree->header();
    const QFontMetrics metrics(tree->font());
    const QLocale locale = dialog.locale();
    const int padding = 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 16;
    // Sample texts stand in for the longest usual entries: a size with three digits before the
    // decimal point, and a date whose day, month, hour and minute all have two digits. Both follow
    // the dialog's locale.
    const QString size = locale.formattedDataSize(999'900, 1) + QStringLiteral(" ");
    const QString date = locale.toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    // Sections: name, size, type, date modified.
    if (header->count() >= 4) {
        // Columns are only ever widened. The size column must also fit its translated heading,
        // which can be longer than the sample.
        header->resizeSection(
            1, qMax(header->sectionSize(1), qMax(metrics.horizontalAdvance(size),
                                                 header->fontMetrics().horizontalAdvance(dialog.tr("Size"))) +
                                                padding));
        header->resizeSection(3, qMax(header->sectionSize(3), metrics.horizontalAdvance(date) + padding));
    }
    // Keeps 320 pixels beyond the three fixed columns for the rest of the dialog, the name column
    // included. With columns adding up to 300, a dialog 500 wide grows to 620, while one 700 wide
    // stays as it is.
    const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
    dialog.resize(qMax(dialog.width(), others + 320), dialog.height());
}

void QtInteraction::fitTitle(QMessageBox &box)
{
    // A message box takes its size from its layout, so the width is forced from inside: a spacer
    // of no height in a new last row, spanning all columns. Without a grid layout the box keeps
    // its own width.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr)
        return;
    // The title bar's font is the window manager's; the application's bold font is a fair
    // stand-in. Room is left for the icon and three buttons on the title bar.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // Four squares of the font height plus 8, and 24 more: at a font height of 16 that adds 120
    // pixels to the title's width.
    const int titleBar = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) +
                         4 * (QFontMetrics(titleFont).height() + 8) + 24;
    grid->addItem(new QSpacerItem(titleBar, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
}

namespace {

QString dialogFolder(const Interaction::FileRequest &request)
{
    // Qt's file dialog accepts a path ending in a file name and preselects that name. Without a
    // folder the name stands alone, and with neither the path is empty.
    QString path = request.folder;
    if (!request.fileName.isEmpty())
        path = path.isEmpty() ? request.fileName : path + QLatin1Char('/') + request.fileName;
    return path;
}

// What a box closed without a button answers: the most cautious of its buttons.
Interaction::Button escapeAnswer(Interaction::Buttons buttons)
{
    // Cancel comes before No, and No is what makes an unanswered confirm() return false.
    return buttons.testFlag(Interaction::Cancel) ? Interaction::Cancel
           : buttons.testFlag(Interaction::No)   ? Interaction::No
                                                 : Interaction::Ok;
}

} // namespace

Interaction::Button QtInteraction::message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                           Button focused)
{
    // Nobody could close the box, so exec() would block here. The text goes to the log instead,
    // passed as an argument to "%s" so that a percent sign in it is not taken for a format.
    if (m_unattended) {
        qWarning("%s", qUtf8Printable(text));
        return escapeAnswer(buttons);
    }
    QMessageBox box(qtIcon(icon), ProgramTitle::text(),
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                    QMessageBox::NoButton, parent);
    // A message box has a fixed border too: no minimise or maximise.
    box.setWindowFlags(FixedDialog::borderFlags());
    // Used in both directions: to add the requested buttons, and after exec() to translate the
    // pressed one back. A button missing here could be neither shown nor reported.
    const std::pair<Button, QMessageBox::StandardButton> map[] = {
        {Ok, QMessageBox::Ok}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Cancel, QMessageBox::Cancel}};
    for (const auto &[ours, theirs] : map) {
        if (buttons.testFlag(ours)) {
            QPushButton *button = box.addButton(theirs);
            if (ours == focused)
                box.setDefaultButton(button);
        }
    }
    // The escape button is looked up among those already added, so this must follow the loop. The
    // order matches escapeAnswer(), which keeps Escape and the unattended answer the same. With Ok
    // alone, Qt takes the single button as the escape button.
    if (buttons.testFlag(Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(No))
        box.setEscapeButton(QMessageBox::No);
    fitTitle(box);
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
    // Qt's option switches the question off, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    prepareFileDialog(dialog, request);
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
    prepareFileDialog(dialog, request);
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
    // Qt keeps the custom colours for the whole application, not per dialog, so they are loaded
    // before the dialog is built. The list may be shorter than Qt's set; slots beyond its end are
    // neither written nor read back.
    for (int i = 0; i < customColours.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Colours::fromBgrHex(customColours.at(i)));
    QColorDialog dialog(initial, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Copied back before the result is examined, so custom colours the user defined are kept even
    // when the choice itself is cancelled.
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
    const int result = dialog.exec();
    // Runs after the dialog has closed, whatever its result was.
    giveBackActivation(dialog);
    return result;
}

void QtInteraction::giveBackActivation(const QDialog &dialog)
{
    // A dialog that ends right after a message box of its own (a backup done, a restore done)
    // leaves a window manager like openbox with nobody to give the focus back to: the window
    // below stays inactive, and its menus' keys go nowhere until it is clicked.
    QWidget *parent = dialog.parentWidget();
    // The parent may be a control deep inside a window, while only a top-level window can be
    // activated. A hidden or minimised window is left alone, so closing a dialog never tries to
    // bring it up.
    QWidget *below = parent != nullptr ? parent->window() : nullptr;
    if (below == nullptr || !below->isVisible() || below->isMinimized())
        return;
    below->raise();
    below->activateWindow();
}

std::optional<QString> QtInteraction::secret(QWidget *parent, const QString &title, const QString &label)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // Going through exec() adds the unattended check and the return of the focus. OK on an empty
    // field yields an empty string, which callers can tell apart from the nullopt of a cancelled
    // prompt.
    if (exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
