#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

// What a window may change of one cell before the grid draws it: the text (the field's
// display text to begin with), its colour (the window text colour to begin with), the
// horizontal alignment and the font of the column.
struct GridCell
{
    QString text;
    QColor textColour;
    Qt::Alignment alignment;
    QFont font;
};
