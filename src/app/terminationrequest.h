#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class ClockLogApplication;
class QWidget;
class QtInteraction;

// Ends the program on a termination signal the way 終了 in the menu does when nothing is open:
// the main window's close runs its usual course (child windows close, the automatic backup
// starts, the window's place is saved, the databases are disconnected) and the event loop
// ends with exit code 0.
//
// A logout waits for nobody to answer questions, so nothing is asked: open modal dialogs are
// cancelled, innermost first, before the main window closes, which drops an edit that was
// not saved (as its 取消 would, never saving behind the user's back), and from then on the
// interaction shows no boxes. The main window only closes from the main event loop itself:
// closing it from inside a dialog's loop or an operation that lets events through would
// disconnect the databases under code that still runs.
class TerminationRequest final : public QObject
{
    Q_OBJECT

public:
    TerminationRequest(ClockLogApplication &application, QtInteraction &interaction, QWidget &mainWindow,
                       QObject *parent = nullptr);
    ~TerminationRequest() override;
    Q_DISABLE_COPY_MOVE(TerminationRequest)

    // Starts ending the program; later calls change nothing.
    void start();
    bool started() const { return m_started; }

private:
    void proceed();

    ClockLogApplication &m_application;
    QtInteraction &m_interaction;
    QPointer<QWidget> m_mainWindow;
    QTimer m_retry;
    bool m_started = false;
};
