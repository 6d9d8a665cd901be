#include "singleinstance.h"

#include "settingsdefaults.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");
// The running copy has no window yet; it shows one by itself when its start-up ends.
const QByteArray kStarting = QByteArrayLiteral("starting\n");

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    const QByteArray identity = QByteArray::number(qulonglong(::getuid())) + '\n' + display.toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
    const QString base = QStringLiteral("CLOCKLOGMutex-") + digest;

    // The runtime folder belongs to the user alone: Qt checks its owner and mode, and makes
    // one of its own when the system provides none. A folder that fails Qt's checks gives an
    // empty location: the data folder, private to the user too, stands in.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) {
        runtime = SettingsDefaults::appDataFolder() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QDir(runtime).filePath(base);
}

QString SingleInstance::lockPath() const
{
    // A bare socket name lives in the temporary folder, as QLocalServer puts it.
    const QString socket = QDir::isAbsolutePath(m_name) ? m_name : QDir::temp().filePath(m_name);
    return socket + QStringLiteral(".lock");
}

QString SingleInstance::obstacle() const
{
    const QString socket = QDir::isAbsolutePath(m_name) ? m_name : QDir::temp().filePath(m_name);
    for (const QString &path : {lockPath(), socket}) {
        struct stat info
        {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (info.st_uid != ::geteuid())
            return QStringLiteral("多重起動を確かめるファイル %1 は別のユーザ (UID %2) のものです。\r\n"
                                  "このファイルを取り除いてから起動してください。")
                .arg(QDir::toNativeSeparators(path))
                .arg(info.st_uid);
        if (path == lockPath() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return QStringLiteral("多重起動を確かめるファイル %1 に書き込めません。\r\n"
                                  "このファイルを取り除いてから起動してください。")
                .arg(QDir::toNativeSeparators(path));
    }
    return {};
}

bool SingleInstance::askRunningCopy(int timeoutMs, bool waitForListener)
{
    m_confirmed = false;
    QLocalSocket socket;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0))))
            break;
        if (!waitForListener || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    socket.write(kRaise);
    socket.waitForBytesWritten(timeoutMs);
    // The running copy confirms once its window came forward; a copy that hangs must not
    // keep this start waiting, so the answer is awaited for a bounded time only.
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    m_confirmed = reply == kRaised;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server != nullptr)
        return m_server->isListening();
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a copy may run for months. A lock whose process has died is
    // recognised by its process id and taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    if (m_server->listen(m_name))
        return true;
    // A socket file left by a copy that crashed: this copy holds the lock, so no running copy
    // owns the socket any more.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_name);
        return m_server->listen(m_name);
    }
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server != nullptr && m_server->isListening();
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == kRaise) {
                const bool windowListens =
                    isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::raiseRequested));
                emit raiseRequested();
                socket->write(windowListens ? kRaised : kStarting);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}
