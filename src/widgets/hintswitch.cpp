#include "hintswitch.h"

#include "settingscopies.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

HintSwitch::HintSwitch(QWidget &window) : QObject(&window), m_window(&window)
{
    // Tips are asked for the widget under the mouse, which may be any descendant.
    qApp->installEventFilter(this);
}

HintSwitch::~HintSwitch()
{
    qApp->removeEventFilter(this);
}

void HintSwitch::setShowHints(bool show)
{
    m_show = show;
    if (!show && QToolTip::isVisible())
        QToolTip::hideText();
}

void HintSwitch::follow(const QString &showHintFlag)
{
    setShowHints(SettingsCopies::isSet(showHintFlag));
}

void HintSwitch::addWidget(QWidget *widget)
{
    if (widget)
        m_extra << widget;
}

bool HintSwitch::belongs(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == m_window)
            return true;
        for (const QPointer<QWidget> &extra : m_extra) {
            if (extra && extra == w)
                return true;
        }
        // A dialog opened from the window has hints of its own; a menu or list that pops
        // up from it belongs to it.
        if (w->isWindow() && w->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

bool HintSwitch::eventFilter(QObject *watched, QEvent *event)
{
    if (m_show || !watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::ToolTip && type != QEvent::StatusTip)
        return false;
    return belongs(static_cast<QWidget *>(watched));
}
