/*
 * Exports the card sheet on display to an .xls workbook and then hands the file to an opener.
 * run() chooses the parent for messages and runs exportSheet() under ErrorReport::run;
 * exportSheet() goes from its checks to the file dialog, the write and the opening, and returns at
 * the first step that stops it. The opener is a stored function, so the step that starts another
 * program can be replaced without touching the rest.
 */
#include "spreadsheetexportcommand.h"

#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "desktopapplications.h"
#include "errorreport.h"
#include "filetargets.h"
#include "interaction.h"
#include "mainservices.h"
#include "outputfilenames.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "waitcursor.h"
#include "xlserror.h"
#include "xlsopenedchk.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool SpreadsheetExportCommand::openWithDesktop(const QString &path)
{
    // fromLocalFile() takes the text as a path, so a # or % in a file name is not read as URL
    // syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString SpreadsheetExportCommand::noOpenerMessage(const QString &path, const QStringList &programs)
{
    const QString written =
        QStringLiteral("ファイルを作成しました。\r\n\r\n") + path + QStringLiteral("\r\n\r\n");
    if (programs.isEmpty())
        return written + QStringLiteral("このファイルを開く表計算ソフト（LibreOffice Calc など）が"
                                        "インストールされていないため、自動では開きません。");
    // arg() applies to this literal alone, not to the path joined before it, so a %1 in a file
    // name stays as it is.
    return written + QStringLiteral("このファイルは%1で開けます。").arg(programs.join(QStringLiteral("、"))) +
           QStringLiteral(
               "\r\nファイルを開くデスクトップの仕組み（xdg-open）がないため、自動では開きません。");
}

QString SpreadsheetExportCommand::noOpenerMessage(const QString &path)
{
    return noOpenerMessage(path, DesktopApplications::forMimeType(mimeType()));
}

SpreadsheetExportCommand::SpreadsheetExportCommand(FileOpener opener) : m_opener(std::move(opener)) {}

void SpreadsheetExportCommand::run(MainServices &services, CardSheet &sheet, QWidget *sheetWindow) const
{
    QWidget *parent = sheetWindow ? sheetWindow : services.mainWidget();
    ErrorReport::run(services.interaction(), parent, [&] { exportSheet(services, sheet, parent); });
}

void SpreadsheetExportCommand::exportSheet(MainServices &services, CardSheet &sheet, QWidget *parent) const
{
    Interaction &interaction = services.interaction();
    if (!sheet.isOpen()) {
        interaction.warning(parent, QStringLiteral("作成する社員を選択してください。"));
        return;
    }
    if (!services.PASSWORD_CHK())
        return;

    const QString last = services.store().readString(SettingsKeys::FClocklog, SettingsKeys::ClockLog_XlsPath);
    Interaction::FileRequest request;
    request.title = QStringLiteral("Excelファイルの作成");
    request.filter = QStringLiteral("Excel 97-2003 ブック|*.xls");
    request.defaultSuffix = QStringLiteral("xls");
    // The setting holds the whole path of the last file and only its folder is used: /work/a.xls
    // gives /work. The name is built anew for the sheet's employee and month.
    request.folder = last.isEmpty() ? services.GetMyDocFolderPath() : QFileInfo(last).absolutePath();
    request.fileName = OutputFileNames::cardSheetWorkbook(sheet.employeeText(), sheet.year(), sheet.month());
    request.confirmOverwrite = true;
    const QString chosen = interaction.saveFileName(parent, request);
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();

    WaitCursor cursor;
    // Before the in-use test, which moves the file aside and back: never a device or a FIFO.
    if (!FileTargets::isReplaceable(path)) {
        // The wait cursor goes before each message, so that no box waits for an answer under it.
        cursor.release();
        interaction.error(parent, FileTargets::notRegularFile(path));
        return;
    }
    if (XLS_OPENED_CHK(path)) {
        cursor.release();
        interaction.warning(parent, path + QStringLiteral("は使用されているので作成できません。"));
        return;
    }
    // Only XlsError is turned into a message here; another exception passes through to
    // ErrorReport::run in run().
    try {
        CardSheetWorkbook::write(services.data(), sheet, services.dataFile(CardSheetWorkbook::TemplateFile),
                                 path);
    } catch (const XlsError &error) {
        cursor.release();
        interaction.error(parent, error.message());
        return;
    }
    services.store().writeString(SettingsKeys::FClocklog, SettingsKeys::ClockLog_XlsPath, path);
    cursor.release();
    if (!m_opener(path))
        // The file is written all the same: an error box would read as a failed output.
        interaction.information(parent, noOpenerMessage(path));
}
