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
};
