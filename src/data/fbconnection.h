#pragma once

#include "databaseaccount.h"
#include "fbcolumn.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FbWatchdog;

namespace Firebird {
class FbException;
class IAttachment;
class IMessageMetadata;
class ITransaction;
} // namespace Firebird

// Values of a statement's named parameters, keyed by name in upper case.
using FbParams = QVariantMap;

// One attachment to a Firebird database (the program's SQLC_DB and SQLC_ZIP).
//
// Every statement takes its values as parameters; text goes to and from the database in
// Windows-31J through the SJIS_0208 connection character set. Transactions are read
// committed, record version, wait on locks, committed hard; a transaction that may write
// waits for a lock a few seconds at most and then fails as a lock conflict. A statement run
// while no explicit transaction is open runs in one of its own, committed when it succeeds;
// a SELECT runs instead in a read-only transaction the attachment keeps open while it lasts.
//
// A connection that was open once re-opens itself on the next data access after it was
// closed or lost (server restarted, network back). Over the network the attempt runs on a
// thread of its own: while it runs, and for a few seconds after it failed, data access fails
// at once with the connection error instead of holding the window. A request that a server
// leaves unanswered is ended after a few seconds, which counts as a lost connection.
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
    // The text a data access fails with while the database cannot be reached.
    static QString unreachableText();
    // A connection attempt is still caught in a server that stalled mid-way. The client
    // library's shutdown at exit waits for it as long as the stall lasts, so a process that
    // sees this true ends without that shutdown (its own files are closed by then).
    static bool attemptsRunning();

    // Remote attachments ("host:path") ask the server for wire encryption and refuse a
    // server that will not encrypt (WireCrypt = Required in the attachment's configuration),
    // so that SQL, passwords, names and remarks never cross the network in clear. An older
    // server is accepted only when the setting SV_ALLOW_PLAIN allows it. For the process.
    static void setPlainWireAllowed(bool allowed);
    static bool plainWireAllowed();
    // Whether a remote attach, bounded on a thread of its own, lets the application's events
    // run while it waits (a window paints meanwhile); a console tool has none to run. For
    // the process; on by default.
    static void setEventsWhileConnecting(bool serve);
    // Added to the server's refusal: which setting lets an older server in.
    static QString plainWireHint();
    // Rolls back an open explicit transaction and closes the attachment; never throws.
    void disconnect() noexcept;
    bool isConnected() const { return m_attachment != nullptr; }

    // Runs a statement and returns all its rows (a SELECT, or the outputs of an executable
    // procedure as one row).
    FbResult query(const QString &sql, const FbParams &params = {});
    // Runs a statement and returns the number of rows it inserted, updated or deleted.
    quint64 execute(const QString &sql, const FbParams &params = {});
    // Runs a statement that yields one row at most (SELECT ... FROM RDB$DATABASE, or an
    // UPDATE ... RETURNING of one row) and returns that row, every value null when there was
    // none; more rows than one are an error. Over a network it takes a single exchange with
    // the server where a prepared statement takes two: nothing is prepared first, so the
    // caller names the row's columns with the kind each value is read as (a text's byteSize
    // bounds its bytes). On the embedded engine the statement is prepared once, as query()
    // does, and the columns are the server's. Runs in the explicit transaction, else in the
    // lasting read-only one: a statement that writes needs the explicit transaction.
    FbResult queryRow(const QString &sql, const FbParams &params, const QList<FbColumn> &columns);
    // Runs a statement like query(), but hands each row to `row` as it is fetched, as the
    // message the server laid out (RowCursor reads its values), and keeps none: a walk over
    // many rows that needs each one once. False from `row` stops the fetch. `row` runs no
    // statement of this connection.
    using MessageVisitor = std::function<bool(
        const QList<FbColumn> &columns, Firebird::IMessageMetadata *layout, const unsigned char *message)>;
    void forEachMessage(const QString &sql, const FbParams &params, const MessageVisitor &row);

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

    // The server's clock (CURRENT_TIMESTAMP, its local time) and this PC's, read together
    // right after the attachment was opened.
    struct ClockSample
    {
        QDateTime server;
        QDateTime pc;
        // When it was read, on a clock nobody sets.
        std::chrono::steady_clock::time_point taken = {};
    };
    // Take a sample at every connection and reconnection (before connect()).
    void setSamplesServerClock(bool samples) { m_samplesClock = samples; }
    // The sample of the current attachment, if one was taken.
    std::optional<ClockSample> clockSample() const { return m_clockSample; }

    // Questions asked with every attachment's first statement, in the same exchange: each an
    // expression of its select list (named by its column) that any database can answer, the
    // catalogue's tables, with the values they name. Set before connect().
    struct Probe
    {
        QStringList expressions; // "(SELECT COUNT(*) FROM RDB$... WHERE ... = :P0)"
        FbParams params;
        QList<FbColumn> columns; // one per expression, in order

        // "expression AS name, ...", for a select list.
        QString selectList() const;
    };
    void setFirstStatementProbe(const Probe &probe) { m_probe = probe; }
    // The probe's answers with the current attachment's first statement, one per column;
    // nothing when no probe was set or the statement could not be asked.
    std::optional<QVector<QVariant>> probeAnswers() const { return m_probeAnswers; }

    // Creates an empty database file (dialect 3, default character set SJIS_0208).
    static void createDatabase(const QString &location, const DatabaseAccount &account, int pageSize = 8192);
    // Removes a database through an attachment of its own. Throws FbError, for example while
    // another attachment has it open.
    static void dropDatabase(const QString &location, const DatabaseAccount &account);

signals:
    void connectionChanged(bool connected);

private:
    struct Prepared;
    struct Opened;
    struct Reopen;
    class Request;

    bool isRemote() const;
    static Opened open(const QString &location, const DatabaseAccount &account, int connectTimeout);
    void adopt(Opened &&opened);
    void startReopen(int timeoutSeconds);
    bool collectReopen();
    void abandonReopen() noexcept;
    void reapAbandoned(bool wait) noexcept;
    void reopenFailed(const QString &message);
    void ensureConnected();
    [[noreturn]] void rethrow(const Firebird::FbException &error);
    Prepared &prepared(const QString &sql, Firebird::ITransaction *transaction);
    Firebird::ITransaction *beginTransaction(bool readOnly);
    // The lasting read-only transaction reads run in; started on first use.
    Firebird::ITransaction *readTransaction();
    void endReadTransaction() noexcept;
    QByteArray infoRequest(const QByteArray &items);
    FbResult run(const QString &sql, const FbParams &params, quint64 *affected,
                 const MessageVisitor *visit = nullptr);
    void dropAttachment() noexcept;
    // Sets the session variables and takes the clock sample, in one statement.
    void setSessionVariables();
    void releaseStatements() noexcept;

    QString m_name;
    QString m_database;
    DatabaseAccount m_account;
    QHash<QString, QString> m_sessionVariables;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_transaction = nullptr;
    Firebird::ITransaction *m_readTransaction = nullptr;
    QHash<QString, Prepared *> m_statements;
    bool m_openedOnce = false;
    bool m_samplesClock = false;
    std::optional<ClockSample> m_clockSample;
    Probe m_probe;
    std::optional<QVector<QVariant>> m_probeAnswers;
    // Reconnection: the attempt whose result is awaited, those given up on (joined once they
    // end), and whether the last one failed, so that later calls stop waiting for one.
    std::shared_ptr<Reopen> m_reopen;
    std::vector<std::shared_ptr<Reopen>> m_abandoned;
    bool m_unreachable = false;
    // The first connection waits for its attempt (connect()).
    bool m_connecting = false;
    QDateTime m_lastFailedReopen;
    QString m_lastReopenError;
    std::unique_ptr<FbWatchdog> m_watchdog;
};
