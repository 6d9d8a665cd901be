#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hourglass for the lifetime of this object, or until release(). Every way out of a
// command, an error included, ends with the normal cursor again.
class WaitCursor final
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { release(); }
    Q_DISABLE_COPY_MOVE(WaitCursor)

    // Messages are shown with the normal cursor, so a command releases it before them.
    void release()
    {
        if (!m_active)
            return;
        m_active = false;
        QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_active = true;
};
