#pragma once

#include "imemode.h"

#include <QFont>
#include <QString>
#include <Qt>

// One column of a data grid as a window designs it and as its layout file keeps it. Widths
// are the pixels the column takes on screen, its grid line included.
struct GridColumn
{
    QString fieldName;
    QString title;
    int width = 64;
    bool visible = true;
    Qt::Alignment alignment = Qt::AlignLeft;
    QFont font;
    Qt::Alignment titleAlignment = Qt::AlignHCenter;
    // Input mode while the column is selected. The window's own columns decide it: the
    // layout file does not carry it, so a loaded column takes the mode of its field's
    // designed column.
    ImeMode imeMode = ImeMode::DontCare;

    // A column as a window designs it: its field, title, width, alignment and cell font.
    static GridColumn designed(const QString &field, const QString &title, int width, Qt::Alignment alignment,
                               const QFont &font)
    {
        GridColumn column;
        column.fieldName = field;
        column.title = title;
        column.width = width;
        column.alignment = alignment;
        column.font = font;
        return column;
    }
};
