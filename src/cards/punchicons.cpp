/*
 * Paints the clock-in and clock-out icons in code. The two differ in colour and arrow direction;
 * icon() has draw() paint each at Size and at twice Size, so that a dense display need not enlarge
 * the small one. The shapes are given on a 24-unit grid which the painter scales to the pixmap.
 */
#include "punchicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace PunchIcons {

namespace {

// A clock face on the left and an arrow beside it; `inward` points the arrow at the clock.
QPixmap draw(const QColor &colour, bool inward, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 24.0;
    // At size 48 the unit is 2.0, so the inward arrow's tip at x 13.5 lands on pixel 27.
    painter.scale(unit, unit);

    // Clock face with the hands at a quarter to nine.
    painter.setPen(QPen(colour.darker(140), 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(9.5, 12), 8.5, 8.5);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 12), QPointF(9.5, 6.5));
    painter.drawLine(QPointF(9.5, 12), QPointF(5.5, 12));

    // The arrow.
    QPainterPath arrow;
    // Both arrows reach over the clock face, whose right edge is at 9.5 + 8.5 = 18, and are
    // painted after it to lie on top.
    if (inward) {
        arrow.moveTo(23.5, 10);
        arrow.lineTo(19, 10);
        arrow.lineTo(19, 6.5);
        arrow.lineTo(13.5, 12);
        arrow.lineTo(19, 17.5);
        arrow.lineTo(19, 14);
        arrow.lineTo(23.5, 14);
    } else {
        arrow.moveTo(14, 10);
        arrow.lineTo(18.5, 10);
        arrow.lineTo(18.5, 6.5);
        arrow.lineTo(24, 12);
        arrow.lineTo(18.5, 17.5);
        arrow.lineTo(18.5, 14);
        arrow.lineTo(14, 14);
    }
    // The fill would close the shape by itself, but the pen needs this to draw the end of the
    // shaft.
    arrow.closeSubpath();
    painter.setPen(QPen(colour.darker(150), 0.8));
    painter.setBrush(colour);
    painter.drawPath(arrow);
    return pixmap;
}

QIcon icon(const QColor &colour, bool inward)
{
    QIcon result;
    result.addPixmap(draw(colour, inward, Size));
    result.addPixmap(draw(colour, inward, Size * 2));
    return result;
}

} // namespace

QIcon arrival()
{
    return icon(QColor(0x1E, 0x9E, 0x3A), true);
}

QIcon leaving()
{
    return icon(QColor(0xE6, 0x6A, 0x10), false);
}

} // namespace PunchIcons
