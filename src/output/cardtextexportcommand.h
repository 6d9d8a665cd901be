#pragma once

class CardSheet;
class MainServices;
class QWidget;

// A_CSV_OUT of the card sheet window ("テキストファイル出力", menu "ファイル(&A)" below
// A_EXCEL, no shortcut): the card sheet window calls
//
//     CardTextExportCommand::run(services, sheet, this);
//
// It warns when no employee is shown, asks the administrator password, lets the user choose
// every employee or the one shown (TF_csv_option) and the file (starting in the remembered
// folder CSVPath), writes the cards of the shown month's pay period (CardTextExport::write)
// and says whether it worked. CSVPath keeps the folder whenever a file was created. It never
// throws: a database failure is shown by the default error report, the cursor restored.
class CardTextExportCommand final
{
public:
    // `sheetWindow` is repainted after the options dialog and parents the messages; it may be
    // null (the main window is used then).
    static void run(MainServices &services, CardSheet &sheet, QWidget *sheetWindow);

    CardTextExportCommand() = delete;
};
