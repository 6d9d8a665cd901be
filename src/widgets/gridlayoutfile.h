#pragma once

#include "gridcolumn.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The layout file of a list window's grid: "<folder>/<window name>.grd", a JSON document
// holding, per column and in display order, the field name, width, visibility, alignment,
// font, title caption and title alignment:
//
//   {"format": "ClockLog grid layout", "version": 1,
//    "columns": [{"field": "CARD_DATE", "width": 53, "visible": true, "alignment": "center",
//                 "font": {"families": ["MS PGothic", "IPAPGothic"], "pixelSize": 12,
//                          "bold": false, "italic": false},
//                 "title": "日付", "titleAlignment": "center"}, ...]}
//
// The file lies in a folder the user chooses and may have been edited by hand, so it is
// read strictly and only ever yields columns: a field name in it is used after it has been
// matched against the window's own fields (keepKnown), never as it stands.
namespace GridLayoutFile {

QString filePath(const QString &folder, const QString &windowName);

QByteArray toJson(const QList<GridColumn> &columns);
// Throws ClockLogError when the text is not a layout: not JSON, another format or version,
// a column without a field name, or a property missing or of the wrong kind.
QList<GridColumn> fromJson(const QByteArray &json);

// Throws ClockLogError naming the file when it cannot be opened or read as a layout.
QList<GridColumn> read(const QString &path);

// The loaded columns whose field is one of the designed columns', in the loaded order;
// each takes the designed column's input mode.
QList<GridColumn> keepKnown(const QList<GridColumn> &loaded, const QList<GridColumn> &designed);

// Creates the folder's last level when it is missing and replaces the file. False, with
// nothing written, when the folder cannot be created or the file cannot be written.
bool write(const QString &folder, const QString &windowName, const QList<GridColumn> &columns);

} // namespace GridLayoutFile
