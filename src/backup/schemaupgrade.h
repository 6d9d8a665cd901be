#pragma once

#include "fbconnection.h"

#include "databaseaccount.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class MainServices;

// Brings an attendance database made by an older version up to date: each column added
// since the first version is tested by a SELECT that names it (a table by the catalogue)
// and, when missing, added by
// a script run through isql outside the program's own connection. Runs at start-up and
// after a restore; a database that is already current needs no tool at all.
class SchemaUpgrade final
{
public:
    explicit SchemaUpgrade(MainServices &services);
    Q_DISABLE_COPY_MOVE(SchemaUpgrade)

    // Runs the steps in version order; true when the schema is up to date. A step that could
    // not add its column shows the step's error message and stops the upgrade. A database that
    // cannot be asked about a column gets no script: the error is shown and false returned.
    bool DB_UPDATE();
    // True when the statement can be opened on the attendance connection, false when the
    // server answers that a column it names is unknown; shows nothing. Any other failure is
    // a database error and passes to the caller as FbError, so that no script runs on a
    // database that could not be asked.
    bool COLUMN_EXISTS_CHK(const QString &statement);
    // True when the database has a table of this name; a failure to ask passes as FbError.
    bool TABLE_EXISTS_CHK(const QString &table);
    // The columns of a table, from the catalogue; empty when there is no such table. Throws
    // FbError.
    QStringList FIELDS_OF(const QString &table);
    // Runs the lines as an isql script against the attendance database; true when the tool
    // was started and has ended. What the tool said is kept for lastToolOutput().
    bool ISQL_EXECUTE(const QStringList &lines);

    // "<documents>/クロックログ/UPDATE.SQL"
    QString scriptPath() const;
    // isql's output of the last script (its errors when it had any).
    QString lastToolOutput() const { return m_lastToolOutput; }

    // Cards enough to tell employees and dates apart when the indices are measured.
    static constexpr int MeasuredCardsAtLeast = 1000;
    // The isql lines that measure every index of the card table again.
    static QStringList measureLines();
    // What DB_UPDATE asks of a database first, to be asked with the attachment's first
    // statement (FbConnection::setFirstStatementProbe) so that a current database's start
    // costs no exchange of its own.
    static FbConnection::Probe probe();

private:
    // COLUMN_EXISTS_CHK, or TABLE_EXISTS_CHK for a table; nothing, after showing the
    // database's error, when it could not ask.
    std::optional<bool> isPresent(const QString &statement, const QString &table);
    // The script's bytes, or nothing after telling the user why they cannot be made.
    std::optional<QByteArray> scriptBytes(const QStringList &lines, const QString &user);
    // The account isql runs as: the server administrator's when the PCs connect as their own
    // user, asked once per upgrade (AdministratorAccount); nothing after telling why.
    std::optional<DatabaseAccount> toolAccount();

    // True when no other attachment to the database is seen; nothing, after showing the
    // database's error, when it could not ask.
    std::optional<bool> isAlone();
    // Measures the card table's indices again when some (unmeasured, from the catalogue)
    // still have an empty table's selectivity and the table has at least MeasuredCardsAtLeast cards: true
    // when isql ran, false when nothing was to be done or could be done now, nothing only when the database
    // could not be asked (the error shown).
    std::optional<bool> measureCardIndices(int unmeasured);

    // What the steps ask of the catalogue, read in one statement.
    struct Catalogue
    {
        // The columns of the steps' tables; none for a table that is missing.
        QHash<QString, QStringList> fields;
        // The tables that have an active index led by CARD_DATE.
        QSet<QString> dateIndexed;
        // The card table's active indices that still have an empty table's selectivity.
        int unmeasuredIndices = 0;
    };
    // Throws FbError.
    Catalogue readCatalogue();
    // True when the catalogue has every step's object and no index of the card table left to
    // measure: the answers of the probe asked with the attachment's first statement, else one
    // question of its own. False when anything is missing or the question failed; the steps
    // then ask as usual.
    bool isCurrent();
    // Shows an error unless the step running now is one that may fail unseen.
    void tell(const QString &text);

    MainServices &m_services;
    QString m_lastToolOutput;
    bool m_quiet = false;
    std::optional<DatabaseAccount> m_toolAccount;
};
