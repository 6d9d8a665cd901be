/*
 * Lets the user pick a file, writes a grid's rows into it and reports the result. CSV_EXPORT runs
 * exportGrid inside the error report; exportGrid opens the file, hands it with the grid's columns
 * and record set to GridTextExport::write, and finishes it itself.
 */
#include "csvexport.h"

#include "datagrid.h"
#include "errorreport.h"
#include "gridtextexport.h"
#include "interaction.h"
#include "mainservices.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "settingsstore.h"
#include "textfilewriter.h"
#include "waitcursor.h"

#include <QFileInfo>

namespace {

void exportGrid(MainServices &services, const QString &proposedName, DataGrid &grid, QWidget *parent)
{
    RecordSetModel *model = grid.recordSetModel();
    if (!model || !model->recordSet().isOpen())
        return;
    RecordSet &set = model->recordSet();
    Interaction &interaction = services.interaction();

    Interaction::FileRequest request;
    request.title = QStringLiteral("ファイルの保存");
    request.filter = QStringLiteral("テキストファイル (*.txt)|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    request.folder =
        services.lastSaveFolder().isEmpty() ? services.GetMyDocFolderPath() : services.lastSaveFolder();
    request.fileName = proposedName + QStringLiteral(".txt");
    request.confirmOverwrite = true;
    const QString chosen = interaction.saveFileName(parent, request);
    if (chosen.isEmpty())
        return;
    // Stored once a name is chosen, before the file is opened, so the next dialog starts here even
    // when this export fails.
    services.lastSaveFolder() = QFileInfo(chosen).absolutePath();

    WaitCursor cursor;
    TextFileWriter file(chosen);
    if (!file.open()) {
        cursor.release();
        interaction.error(parent,
                          QFileInfo(chosen).absoluteFilePath() +
                              QStringLiteral("は他のアプリケーションで使用されているので書き込めません。"));
        return;
    }
    // There is no options dialog here, so the guard comes from the stored setting, which the card
    // text export's dialog also updates.
    const CsvLine::FormulaGuard guard =
        services.store().formulaGuard() ? CsvLine::FormulaGuard::On : CsvLine::FormulaGuard::Off;
    bool written = GridTextExport::write(file, grid.columns(), set, guard);
    // finish() stands on the left so that it runs even after a failed line; with the operands
    // swapped, && would skip it.
    written = file.finish() && written;
    cursor.release();
    if (written)
        interaction.information(parent, QStringLiteral("書込みが完了しました。"));
    else
        interaction.error(parent, QStringLiteral("書込みに失敗しました。"));
}

} // namespace

void CSV_EXPORT(MainServices &services, const QString &proposedName, DataGrid &grid)
{
    QWidget *parent = services.mainWidget();
    ErrorReport::run(services.interaction(), parent,
                     [&] { exportGrid(services, proposedName, grid, parent); });
}
