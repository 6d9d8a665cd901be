#pragma once

#include "databaseaccount.h"
#include "fbcolumn.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

// Values of a statement's named parameters, keyed by name in upper case.
using FbParams = QVariantMap;

// One attachment to a Firebird database (the program's SQLC_DB and SQLC_ZIP).
//
// Every statement takes its values as parameters; text goes to and from the database in
// Windows-31J through the SJIS_0208 connection character set. Transactions are read
// committed, record version, wait on locks, committed hard. A statement run while no
// explicit transaction is open runs in one of its own, committed when it succeeds; for a
// SELECT that one is read-only.
//
// A connection that was open once re-opens itself on the next data access after it was
// closed or lost (server restarted, network back); attempts are spaced a few seconds apart
// so that an unreachable server does not stall every call.
class FbConnection final : public QObject
{
    Q_OBJECT

public:
    explicit FbConnection(const QString &name, QObject *parent = nullptr);
    ~FbConnection() override;
    Q_DISABLE_COPY_MOVE(FbConnection)

    QString name() const { return m_name; }

    // The database location: a local path (embedded engine) or "host:path".
    void setDatabase(const QString &location) { m_database = location; }
    QString database() const { return m_database; }
    void setAccount(const DatabaseAccount &account) { m_account = account; }
    const DatabaseAccount &account() const { return m_account; }
    // A session variable (RDB$SET_CONTEXT('USER_SESSION', name, value)) that every attachment
    // of this connection gets as it opens, a re-opened one included, so that the database's
    // triggers can tell which PC and program made a change.
    void setSessionVariable(const QString &name, const QString &value) { m_sessionVariables[name] = value; }

    // Throws FbError with Firebird's text when the database cannot be opened.
    void connect();
    // Rolls back an open explicit transaction and closes the attachment; never throws.
    void disconnect() noexcept;
    bool isConnected() const { return m_attachment != nullptr; }

    // Runs a statement and returns all its rows (a SELECT, or the outputs of an executable
    // procedure as one row).
    FbResult query(const QString &sql, const FbParams &params = {});
    // Runs a statement and returns the number of rows it inserted, updated or deleted.
    quint64 execute(const QString &sql, const FbParams &params = {});

    // The explicit transaction. While it is open every statement of this connection runs in it.
    bool inTransaction() const { return m_transaction != nullptr; }
    void startTransaction();
    void commit();
    void rollback() noexcept;

    struct ServerInfo
    {
        QString version; // for example "LI-V3.0.11.33637 Firebird 3.0"
        int odsMajor = 0;
        int odsMinor = 0;
    };
    // Asked through this attachment.
    ServerInfo serverInfo();
    // One entry per attachment to the database, this one included.
    QStringList attachedUsers();

    // Creates an empty database file (dialect 3, default character set SJIS_0208).
    static void createDatabase(const QString &location, const DatabaseAccount &account, int pageSize = 8192);

signals:
    void connectionChanged(bool connected);

private:
    struct Prepared;

    void ensureConnected();
    Prepared &prepared(const QString &sql, Firebird::ITransaction *transaction);
    Firebird::ITransaction *beginTransaction(bool readOnly);
    QByteArray infoRequest(const QByteArray &items);
    FbResult run(const QString &sql, const FbParams &params, quint64 *affected);
    void dropAttachment() noexcept;
    void setSessionVariables();
    void releaseStatements() noexcept;

    QString m_name;
    QString m_database;
    DatabaseAccount m_account;
    QHash<QString, QString> m_sessionVariables;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_transaction = nullptr;
    QHash<QString, Prepared *> m_statements;
    bool m_openedOnce = false;
    QDateTime m_lastFailedReopen;
    QString m_lastReopenError;
};
