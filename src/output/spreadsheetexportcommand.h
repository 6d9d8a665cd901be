#pragma once

#include <QString>

#include <functional>

class CardSheet;
class MainServices;
class QWidget;

// A_EXCEL of the card sheet window ("Excel出力", F9, hint "クロックログをExcelに書き出します。",
// menu "ファイル(&A)" above A_CSV_OUT): the card sheet window keeps one and calls
//
//     SpreadsheetExportCommand().run(services, sheet, this);
//
// It warns when no employee is shown, asks the administrator password, lets the user choose
// the .xls file (starting in the folder of the last one, ClockLog_XlsPath, or the documents
// folder), refuses a file that is in use (XLS_OPENED_CHK), writes the card sheet from the
// template (CardSheetWorkbook::write), remembers the file and opens it in the desktop's
// spreadsheet program. A template or output problem is shown in an error box and leaves no
// output behind; ClockLog_XlsPath changes only after a successful write. It never throws.
class SpreadsheetExportCommand final
{
public:
    // Opens a written file for the user; false when nothing could open it.
    using FileOpener = std::function<bool(const QString &path)>;

    // The desktop's program for .xls files, through QDesktopServices.
    static bool openWithDesktop(const QString &path);

    // Tests hand in an opener that records the path instead of starting a program.
    explicit SpreadsheetExportCommand(FileOpener opener = &SpreadsheetExportCommand::openWithDesktop);
    // What the user reads when the file was written but could not be opened: the programs
    // installed that would open it (which the desktop did not start, there being no
    // xdg-open), or that none is installed.
    static QString noOpenerMessage(const QString &path, const QStringList &programs);
    static QString noOpenerMessage(const QString &path);
    // The kind of file the desktop is asked to open.
    static QString mimeType() { return QStringLiteral("application/vnd.ms-excel"); }

    // `sheetWindow` parents the messages; it may be null (the main window is used then).
    void run(MainServices &services, CardSheet &sheet, QWidget *sheetWindow) const;

private:
    void exportSheet(MainServices &services, CardSheet &sheet, QWidget *parent) const;

    FileOpener m_opener;
};
