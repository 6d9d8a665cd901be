#include "clocklogapplication.h"

#include "errorreport.h"
#include "interaction.h"

#include <QScopeGuard>
#include <QThread>
#include <QWidget>

ClockLogApplication::ClockLogApplication(int &argc, char **argv) : QApplication(argc, argv) {}

ClockLogApplication::~ClockLogApplication() = default;

bool ClockLogApplication::notify(QObject *receiver, QEvent *event)
{
    // Other threads deliver their own events through here as well; only the main thread's
    // count.
    const bool mainThread = QThread::currentThread() == thread();
    if (mainThread)
        ++m_eventDepth;
    const auto leave = qScopeGuard([this, mainThread] {
        if (mainThread)
            --m_eventDepth;
    });
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(ErrorReport::textOf(error));
    }
    return false;
}

void ClockLogApplication::reportError(const QString &text)
{
    // An error raised again while its box is open (a paint event of the window behind it)
    // would stack boxes without end; the first box stands for them.
    if (m_interaction == nullptr || m_reporting)
        return;
    m_reporting = true;
    QWidget *parent = QApplication::activeModalWidget();
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    m_interaction->error(parent, text);
    m_reporting = false;
}
