#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>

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

    // The runtime folder belongs to the user alone; the shared temporary folder is the
    // fallback where the system provides none.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(base);
    return base;
}

bool SingleInstance::askRunningCopy(int timeoutMs)
{
    m_confirmed = false;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    if (m_server->listen(m_name))
        return true;
    // A socket file left by a copy that crashed: nobody answered askRunningCopy(), so it is
    // stale and may go.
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
