#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

// What a window may change of one cell before the grid draws it: the text (the field's
// display text to begin with), its colour (the window text colour to begin with), the
// horizontal alignment and the font of the column; a background of its own, which stands
// out against the row colours and the selection, and a hint of its own, shown as the tool
// tip and status tip of the cell instead of the grid's.
struct GridCell
{
    QString text;
    QColor textColour;
    Qt::Alignment alignment;
    QFont font;
    QColor background; // invalid: the row's colour
    QString hint;      // empty: the grid's hint
};
