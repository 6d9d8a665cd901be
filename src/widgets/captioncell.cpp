/*
 * Paints a field caption over a vertical gradient, using a text, alignment and four colours that
 * each cell holds for itself. The setters store their values and call update(), so several changes
 * in a row can share one later paintEvent. Because cells hold copies of the colours, recolourAll
 * has to run again after the settings change.
 */
#include "captioncell.h"

#include "colours.h"
#include "settingscopies.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Until a window recolours them: white to silver, bordered in the active-border colour of
// Windows.
const QColor kDesignFrom(Qt::white);
const QColor kDesignTo(0xC0, 0xC0, 0xC0);
const QColor kDesignBorder(0xB4, 0xB4, 0xB4);

} // namespace

CaptionCell::CaptionCell(int number, const QString &text, QWidget *parent)
    : QWidget(parent), m_number(number), m_text(text), m_from(kDesignFrom), m_to(kDesignTo),
      m_border(kDesignBorder), m_textColour(Qt::black)
{
    // The width is fixed, so a layout can vary only the height, starting from sizeHint().
    setFixedWidth(DefaultWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void CaptionCell::setText(const QString &text)
{
    m_text = text;
    update();
}

void CaptionCell::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void CaptionCell::setColours(const QColor &from, const QColor &to, const QColor &border, const QColor &text)
{
    m_from = from;
    m_to = to;
    m_border = border;
    m_textColour = text;
    update();
}

void CaptionCell::recolourAll(QWidget &window, const SettingsCopies &settings, const QColor &panelBorder)
{
    const QColor from = Colours::fromBgr(settings.TitleFromColor);
    const QColor to = Colours::fromBgr(settings.TitleColor);
    const QColor text = Colours::fromBgr(settings.TitleFontColor);
    // findChildren searches at every depth, so cells inside nested panels are recoloured too.
    const QList<CaptionCell *> cells = window.findChildren<CaptionCell *>();
    for (CaptionCell *cell : cells) {
        if (cell->number() >= 1)
            cell->setColours(from, to, panelBorder, text);
    }
}

QSize CaptionCell::sizeHint() const
{
    return QSize(DefaultWidth, fontMetrics().height() + 8);
}

void CaptionCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    if (area.isEmpty())
        return;
    // The gradient's stops lie on the centres of the first row and of the last row above
    // the bottom border, so that those rows show the two colours themselves.
    const qreal top = area.top() + 0.5;
    // At a height of 24, bottom() is 23 and the stops lie at 0.5 and 22.5. At heights 1 and 2 both
    // stops are 0.5, leaving no gradient span, so the plain top colour is used.
    const qreal bottom = qMax(top, area.bottom() - 1 + 0.5);
    QLinearGradient gradient(QPointF(0, top), QPointF(0, bottom));
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    if (bottom > top)
        painter.fillRect(area, gradient);
    else
        painter.fillRect(area, m_from);

    // The borders come after the fill, which covers the whole area and would hide them.
    painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), m_border);
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), m_border);
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), m_border);

    painter.setPen(m_textColour);
    painter.setFont(font());
    // The text rectangle ends one pixel higher, so centred text is centred above the bottom
    // border.
    painter.drawText(area.adjusted(3, 0, -3, -1), int(m_alignment), m_text);
}
