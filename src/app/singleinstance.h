#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and desktop. The first copy listens on a local socket; a later
// start connects to it, asks it to bring its main window forward and ends without creating
// a window of its own.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // "CLOCKLOGMutex-" and a digest of the user and the X or Wayland display, in the user's
    // runtime folder when there is one, so that two desktops of one user are separate and no
    // other user can take the name.
    static QString defaultName();
    QString name() const { return m_name; }

    // True when a running copy answered: it was asked to come forward and this copy should
    // end. Waits at most timeoutMs for the running copy to confirm.
    bool askRunningCopy(int timeoutMs = 3000);
    // Whether the running copy confirmed within the time allowed that its main window came
    // forward (a copy still starting up answers, but has no window to raise yet).
    bool confirmed() const { return m_confirmed; }
    // Starts answering later starts; false when the socket cannot be made.
    bool listen();
    bool isListening() const;

signals:
    // A later start asked this copy to restore and raise its main window.
    void raiseRequested();

private:
    void answer();

    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_confirmed = false;
};
