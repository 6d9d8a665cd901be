#include "cardtextexportcommand.h"

#include "cardsheet.h"
#include "cardtextexport.h"
#include "errorreport.h"
#include "interaction.h"
#include "mainservices.h"
#include "outputfilenames.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "tf_csv_option.h"
#include "waitcursor.h"

#include <QFileInfo>
#include <QWidget>

namespace {

void exportCards(MainServices &services, CardSheet &sheet, QWidget *sheetWindow, QWidget *parent)
{
    Interaction &interaction = services.interaction();
    if (!sheet.isOpen()) {
        interaction.warning(parent, QStringLiteral("作成する社員を選択してください。"));
        return;
    }
    if (!services.PASSWORD_CHK())
        return;

    bool allEmployees = true;
    bool formulaGuard = true;
    {
        TF_csv_option options(services.mainWidget());
        options.setFormulaGuard(services.store().formulaGuard());
        interaction.exec(options);
        if (sheetWindow)
            sheetWindow->repaint();
        if (!options.wasAccepted())
            return;
        allEmployees = options.allEmployees();
        formulaGuard = options.formulaGuard();
        // Remembered for the next export of either kind: the grid export has no dialog.
        services.store().setFormulaGuard(formulaGuard);
    }

    CardTextExport::Request request;
    request.scope = allEmployees ? CardTextExport::Scope::AllEmployees : CardTextExport::Scope::ShownEmployee;
    request.employeeText = sheet.employeeText();
    request.year = sheet.year();
    request.month = sheet.month();
    request.formulaGuard = formulaGuard ? CsvLine::FormulaGuard::On : CsvLine::FormulaGuard::Off;
    const QString name =
        OutputFileNames::cardText(allEmployees, request.employeeText, request.year, request.month);

    // The sheet may have been closed while the dialog was open.
    if (!sheet.isOpen())
        return;
    Interaction::FileRequest file;
    file.title = QStringLiteral("ファイルの保存");
    file.filter = QStringLiteral("テキストファイル (*.txt)|*.txt");
    file.defaultSuffix = QStringLiteral("txt");
    file.folder = services.store().readString(SettingsKeys::FClocklog, SettingsKeys::CSVPath);
    // Before the first export the dialog starts where the spreadsheets go, in Documents, not
    // in whatever folder the program was started from.
    if (file.folder.isEmpty())
        file.folder = services.GetMyDocFolderPath();
    file.fileName = name + QStringLiteral(".txt");
    file.confirmOverwrite = true;
    const QString chosen = interaction.saveFileName(parent, file);
    if (chosen.isEmpty())
        return;
    const QFileInfo target(chosen);

    WaitCursor cursor;
    const CardTextExport::Outcome outcome = CardTextExport::write(services.data(), request, chosen);
    cursor.release();
    switch (outcome) {
    case CardTextExport::Outcome::CannotCreate:
        interaction.error(parent,
                          target.absoluteFilePath() +
                              QStringLiteral("は他のアプリケーションで使用されているので書き込めません。"));
        return;
    case CardTextExport::Outcome::EmployeeNotFound:
        return;
    case CardTextExport::Outcome::Written:
        interaction.information(parent, QStringLiteral("書込みが完了しました。"));
        break;
    case CardTextExport::Outcome::WriteFailed:
        interaction.error(parent, QStringLiteral("書込みに失敗しました。"));
        break;
    }
    // Also after a failed write: the folder was the right one, the disk was not. The other
    // save dialogs open there from now on too.
    services.store().writeString(SettingsKeys::FClocklog, SettingsKeys::CSVPath,
                                 target.absolutePath() + QLatin1Char('/'));
    services.lastSaveFolder() = target.absolutePath();
}

} // namespace

void CardTextExportCommand::run(MainServices &services, CardSheet &sheet, QWidget *sheetWindow)
{
    // Without a sheet window the main window owns the messages and the save dialog.
    QWidget *parent = sheetWindow ? sheetWindow : services.mainWidget();
    ErrorReport::run(services.interaction(), parent,
                     [&] { exportCards(services, sheet, sheetWindow, parent); });
}
