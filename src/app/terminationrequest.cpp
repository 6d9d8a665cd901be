#include "terminationrequest.h"

#include "clocklogapplication.h"
#include "qtinteraction.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace {
// How often an unfinished nested loop is looked at again; short enough for a logout's
// patience, long enough not to keep a core busy while an operation finishes.
constexpr int kRetryMs = 50;
} // namespace

TerminationRequest::TerminationRequest(ClockLogApplication &application, QtInteraction &interaction,
                                       QWidget &mainWindow, QObject *parent)
    : QObject(parent), m_application(application), m_interaction(interaction), m_mainWindow(&mainWindow)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &TerminationRequest::proceed);
}

TerminationRequest::~TerminationRequest() = default;

void TerminationRequest::start()
{
    if (m_started)
        return;
    m_started = true;
    m_interaction.setUnattended(true);
    // Never from the caller's stack: the signal may have been read inside another handler.
    m_retry.start(0);
}

void TerminationRequest::proceed()
{
    if (m_mainWindow.isNull())
        return;
    // One level is this timer's own event; more mean a dialog's loop or an operation that lets
    // events through is still on the stack below.
    if (m_application.eventDepth() > 1) {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            // reject() rather than close(): an editor's close asks whether to save.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        m_retry.start();
        return;
    }
    m_mainWindow->close();
}
