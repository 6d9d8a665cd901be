#pragma once

#include <QString>

class DataGrid;
class MainServices;

// The shared grid text export of the list windows (the employee list's A_CSV_OUT,
// "テキストファイル出力"), which calls
//
//     CSV_EXPORT(services, windowTitle(), *grid);
//
// with the name the save dialog proposes, without extension ("社員" gives 社員.txt). Every
// column of the grid's column list is written in the order on screen, hidden ones too, with
// every row of its record set (GridTextExport); the dialog opens in the folder it last had.
// Nothing happens while the grid's record set is closed. The record set is left on its last
// row. It never throws: an unexpected error is shown by the default error report.
void CSV_EXPORT(MainServices &services, const QString &proposedName, DataGrid &grid);
