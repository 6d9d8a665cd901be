#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, kill, systemctl, Ctrl+C, a closed terminal) into
// the Qt signal received() on the event loop. The handler itself only writes the signal's
// number into a socket pair, the one thing that is safe inside a signal handler; the event
// loop reads it through a socket notifier.
//
// Firebird's client library puts its own handlers on SIGTERM and SIGINT and answers them by
// shutting down every attachment while the program carries on without its databases. install()
// takes the signals back, and the library is told to refuse a shutdown that a signal starts,
// in case its handler is reached all the same. One object per process.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts back the handlers that were there before install().
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // Installs the handlers; false when the socket pair or a handler could not be made. Call
    // it again once the databases are attached: the embedded engine is loaded only then and
    // may put its handlers in place of these.
    bool install();
    bool isInstalled() const { return m_installed; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
