#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user and desktop. The first copy holds a lock file beside its local
// socket and listens on the socket; a later start connects to it, asks it to bring its main
// window forward and ends without creating a window of its own. The lock decides between
// two copies started at the same moment: only its holder may make (or clear) the socket.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // "CLOCKLOGMutex-" and a digest of the user and the X or Wayland display, in the user's
    // runtime folder, so that two desktops of one user are separate and no other user can
    // take the name. Qt's runtime location is XDG_RUNTIME_DIR, or else a folder it makes
    // private (0700, this user's) under /tmp; where it cannot, the program's data folder.
    // Never the shared temporary folder itself, where anyone can listen under the name.
    static QString defaultName();
    QString name() const { return m_name; }

    // True when a running copy answered: it was asked to come forward and this copy should
    // end. Waits at most timeoutMs for the running copy to confirm. With waitForListener, a
    // copy that holds the lock but does not listen yet (it is just starting) is waited for
    // within the same time.
    bool askRunningCopy(int timeoutMs = 3000, bool waitForListener = false);
    // Whether the running copy confirmed within the time allowed that its main window came
    // forward (a copy still starting up answers, but has no window to raise yet).
    bool confirmed() const { return m_confirmed; }
    // Takes the lock and starts answering later starts; false when another copy holds the
    // lock (it runs, or is starting) or the socket cannot be made.
    bool listen();
    // Whether this copy holds the lock (after listen(), also when the socket failed).
    bool holdsLock() const { return m_lock != nullptr; }
    // Why this copy cannot tell whether another one runs: the lock file or the socket belongs
    // to another user, or the lock file cannot be written. Empty when nothing stands in the
    // way (also when neither exists yet).
    QString obstacle() const;
    // The lock file that goes with the socket.
    QString lockPath() const;
    bool isListening() const;

signals:
    // A later start asked this copy to restore and raise its main window.
    void raiseRequested();

private:
    void answer();

    QString m_name;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    bool m_confirmed = false;
};
