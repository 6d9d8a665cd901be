#include "colourfield.h"

#include "colours.h"

#include <QMouseEvent>
#include <QPainter>

ColourField::ColourField(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    // A panel, not a control: the keyboard passes it by.
    setFocusPolicy(Qt::NoFocus);
    resize(DefaultWidth, DefaultHeight);
}

void ColourField::setBgr(int bgr)
{
    if (bgr == m_bgr)
        return;
    m_bgr = bgr;
    update();
}

QColor ColourField::colour() const
{
    return Colours::fromBgr(m_bgr);
}

void ColourField::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), colour());
    }
    QFrame::paintEvent(event);
}

void ColourField::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ColourField::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release on the field, as with a button.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
