/*
 * Sets up the restricted database user that the PCs connect with. rights() lists what the user and
 * the database's own triggers need, objectsOf() reads what a given database contains, and
 * grantStatements() combines the two into GRANT statements and the lines shown for them. run()
 * checks the request, creates or alters the user, takes its old rights away and grants the new
 * ones, in that order; grantAgain() only repeats the grants. run() reports database errors in its
 * result, while grantAgain() throws them.
 */
#include "serversetup.h"

#include "adminpasswordhash.h"
#include "cardhistoryschema.h"
#include "closingschema.h"
#include "fbconnection.h"
#include "fberror.h"
#include "iccardschema.h"
#include "schema.h"
#include "workingtimeschema.h"

#include <QRegularExpression>

namespace ServerSetup {

namespace {

// These words serve twice: as keys that Objects::has() compares and as the SQL words written into
// the GRANT statements. Their spelling has to stay valid SQL.
const QString kTable = QStringLiteral("TABLE");
const QString kProcedure = QStringLiteral("PROCEDURE");
const QString kSequence = QStringLiteral("SEQUENCE");
const QString kException = QStringLiteral("EXCEPTION");
const QString kTrigger = QStringLiteral("TRIGGER");

const QStringList kReadWrite{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                             QStringLiteral("DELETE")};

QSet<QString> names(FbConnection &db, const QString &sql)
{
    QSet<QString> found;
    // Firebird's system tables may pad names with blanks, and a padded name would not match the
    // plain ones in rights().
    for (const QVector<QVariant> &row : db.query(sql).rows)
        found.insert(row.value(0).toString().trimmed());
    return found;
}

QString objectWord(const QString &kind)
{
    // GRANT … ON T_X names a table without its kind.
    return kind == kTable ? QString() : kind + QLatin1Char(' ');
}

} // namespace

QStringList historyWriters()
{
    // Every trigger that adds rows to T_CLOCKLOG_RIREKI.
    return {QStringLiteral("TR_CLOCKLOG_RIREKI"), QStringLiteral("TR_SHIME_RIREKI")};
}

// An entry with three parts is a right for the PCs' user. Where two more parts follow, they name
// the trigger that receives the right instead. The user's name does not appear here, so the list
// is the same for every installation.
std::vector<Grant> rights()
{
    const QString select = QStringLiteral("SELECT");
    const QString insert = QStringLiteral("INSERT");
    const QString update = QStringLiteral("UPDATE");
    const QString del = QStringLiteral("DELETE");
    std::vector<Grant> list{
        // The cards: punches, corrections, deletions and the blank cards of a new period.
        {kReadWrite, kTable, QStringLiteral("T_CLOCKLOG")},
        // The employee editor adds and changes employees; deleting one deletes its cards.
        {kReadWrite, kTable, QStringLiteral("T_SYAIN")},
        // The company settings change the one row, or add it to a database without one.
        {{select, insert, update}, kTable, QStringLiteral("T_KAISYA")},
        // The history is read; only its triggers write it.
        {{select}, kTable, QLatin1String(CardHistorySchema::Table)},
        {kReadWrite, kTable, QLatin1String(IcCardSchema::Table)},
        // The rules are one row written by UPDATE OR INSERT; an import replaces a year's holidays.
        {{select, insert, update}, kTable, QLatin1String(WorkingTimeSchema::RulesTable)},
        {{select, insert, del}, kTable, QLatin1String(WorkingTimeSchema::HolidayTable)},
        // Closing and reopening a period change its row; no period is ever deleted.
        {{select, insert, update}, kTable, QLatin1String(ClosingSchema::Table)},
        // Setting the password writes its hash; the row is never deleted, so that nobody at a
        // PC can make the plain column decide again.
        {{select, insert, update}, kTable, QLatin1String(AdminPasswordHash::Table)},
        {{QStringLiteral("EXECUTE")}, kProcedure, QLatin1String(CardKeyProcedure)},
        {{QStringLiteral("EXECUTE")}, kProcedure, QStringLiteral("STR_GET_SYAIN_ID")},
        // The closed periods' trigger reads them and raises its exception for everyone.
        {{select},
         kTable,
         QLatin1String(ClosingSchema::Table),
         kTrigger,
         QLatin1String(ClosingSchema::Trigger)},
        {{QStringLiteral("USAGE")},
         kException,
         QStringLiteral("EX_CLOCKLOG_SHIME"),
         kTrigger,
         QLatin1String(ClosingSchema::Trigger)},
    };
    for (const QString &writer : historyWriters()) {
        // The right to insert goes to the trigger and not to the user: a change to a card is
        // recorded in the history although the user itself can only select from it.
        list.push_back({{insert}, kTable, QLatin1String(CardHistorySchema::Table), kTrigger, writer});
        // The trigger also needs the sequence that numbers the history rows; with the insert right
        // alone it could not draw an id.
        list.push_back(
            {{QStringLiteral("USAGE")}, kSequence, QStringLiteral("SEQ_RIREKI_ID"), kTrigger, writer});
        // The cards' trigger copies the employee's code and name as they are at the change;
        // a period's closing names no employee.
        if (writer == QLatin1String("TR_CLOCKLOG_RIREKI"))
            list.push_back({{select}, kTable, QStringLiteral("T_SYAIN"), kTrigger, writer});
    }
    return list;
}

bool Objects::has(const QString &kind, const QString &name) const
{
    if (kind == kTable)
        return tables.contains(name);
    if (kind == kProcedure)
        return procedures.contains(name);
    if (kind == kSequence)
        return sequences.contains(name);
    if (kind == kException)
        return exceptions.contains(name);
    if (kind == kTrigger)
        return triggers.contains(name);
    // A kind without a branch above counts as absent, and grantStatements() then leaves its grant
    // out without an error. A new kind needs a branch here and a query in objectsOf().
    return false;
}

Objects objectsOf(FbConnection &db)
{
    Objects objects;
    // User objects can have null or 0 in the system flag, hence the COALESCE; Firebird's own
    // objects are left out. RDB$RELATIONS holds views as well, so their names land among the
    // tables.
    objects.tables = names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    objects.procedures = names(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    objects.sequences = names(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    objects.exceptions = names(db, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    objects.triggers = names(db, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS "
                                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // Another installation's key procedure may draw from a generator of another name: the
    // procedure gets USAGE on whichever it uses (type 14: a generator; 5: a procedure).
    const FbResult uses = db.query(
        QStringLiteral(
            "SELECT DISTINCT RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES "
            "WHERE RDB$DEPENDENT_NAME = :P AND RDB$DEPENDENT_TYPE = 5 AND RDB$DEPENDED_ON_TYPE = 14"),
        {{QStringLiteral("P"), QLatin1String(CardKeyProcedure)}});
    for (const QVector<QVariant> &row : uses.rows)
        objects.cardKeySequences << row.value(0).toString().trimmed();
    // The query names no order, so sorting gives the same statements and the same report each
    // time.
    objects.cardKeySequences.sort();
    return objects;
}

Statements grantStatements(const QString &user, const Objects &objects)
{
    std::vector<Grant> list = rights();
    // The sequences behind the key procedure are known only from the database, so these grants are
    // added here and not in rights(). The procedure receives the right, and the user needs only
    // EXECUTE on it.
    if (objects.procedures.contains(QLatin1String(CardKeyProcedure))) {
        for (const QString &sequence : objects.cardKeySequences)
            list.push_back({{QStringLiteral("USAGE")},
                            kSequence,
                            sequence,
                            kProcedure,
                            QLatin1String(CardKeyProcedure)});
    }
    Statements statements;
    for (const Grant &grant : list) {
        // A GRANT on an object the database does not have would fail and stop the whole run. Older
        // or differently made databases therefore get the rights for what they contain.
        if (!objects.has(grant.objectKind, grant.object))
            continue;
        // The same holds for a receiving trigger or procedure. An empty grantee means the user,
        // who is not among the objects and is not looked up.
        if (!grant.grantee.isEmpty() && !objects.has(grant.granteeKind, grant.grantee))
            continue;
        const QString to = grant.grantee.isEmpty() ? QStringLiteral("USER ") + user
                                                   : grant.granteeKind + QLatin1Char(' ') + grant.grantee;
        const QString words = grant.privileges.join(QStringLiteral(", "));
        // For a user PC1 this gives "GRANT SELECT, INSERT, UPDATE ON T_KAISYA TO USER PC1", and
        // for a trigger "GRANT USAGE ON SEQUENCE SEQ_RIREKI_ID TO TRIGGER TR_SHIME_RIREKI". sql
        // and shown grow together, one entry each per grant.
        statements.sql << QStringLiteral("GRANT %1 ON %2%3 TO %4")
                              .arg(words, objectWord(grant.objectKind), grant.object, to);
        statements.shown << (grant.grantee.isEmpty()
                                 ? QStringLiteral("  %1: %2").arg(grant.object, words)
                                 : QStringLiteral("  %1 → %2: %3").arg(grant.grantee, grant.object, words));
    }
    return statements;
}

QString userNameRefusal(const QString &user)
{
    // The name is written into DDL without quotes, so it must have the form of a plain SQL
    // identifier: one letter and up to 30 more characters, 31 in all.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (!identifier.match(user).hasMatch())
        return QStringLiteral(
            "ユーザー名は半角英字で始まる 31 文字までの英数字と「_」にしてください。 / "
            "The user name is up to 31 letters, digits and \"_\", beginning with a letter.");
    // The comparison uses upper case because Firebird folds unquoted names that way. The last
    // three tests match beginnings, so "Secretary" is refused too, as it starts with SEC.
    const QString upper = user.toUpper();
    if (upper == QLatin1String("SYSDBA") || upper == QLatin1String("PUBLIC") ||
        upper.startsWith(QLatin1String("RDB")) || upper.startsWith(QLatin1String("MON")) ||
        upper.startsWith(QLatin1String("SEC")))
        return QStringLiteral("ユーザー名 %1 は使えません。 / The user name %1 cannot be used.").arg(user);
    return {};
}

QString passwordRefusal(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("パスワードが空です。 / The password is empty.");
    if (password.size() > 64)
        return QStringLiteral(
            "パスワードは 64 文字までにしてください。 / The password is up to 64 characters.");
    // The range runs from "!" (0x21) to "~" (0x7E), which leaves out the space, control characters
    // and everything beyond ASCII. The single quote lies within it and is allowed; literal() takes
    // care of it.
    for (const QChar c : password) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return QStringLiteral("パスワードには半角の英数字と記号（空白を除く）だけを使ってください。 / "
                                  "Use only printable ASCII characters without spaces in the password.");
    }
    return {};
}

QString literal(const QString &text)
{
    QString doubled = text;
    // A quote inside an SQL string is written twice, otherwise it would end the string: ab'c
    // becomes 'ab''c'.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

bool isAdministrator(const DatabaseAccount &account)
{
    return account.user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

// Grants the current list to a user that already exists, for example after the database gained new
// objects. Nothing is revoked and the password stays as it is. The name goes unquoted into the
// statements, so it has to meet the rule of userNameRefusal().
void grantAgain(const QString &location, const DatabaseAccount &sysdba, const QString &user)
{
    FbConnection db(QStringLiteral("SERVER_SETUP"));
    db.setDatabase(location);
    db.setAccount(sysdba);
    db.connect();
    // The connection is closed on an error as well, and the same exception goes on to the caller.
    try {
        for (const QString &sql : grantStatements(user.toUpper(), objectsOf(db)).sql)
            db.execute(sql);
    } catch (...) {
        db.disconnect();
        throw;
    }
    db.disconnect();
}

Report run(const Request &request)
{
    Report report;
    // The three checks come before any connection, so a refused request changes nothing on the
    // server.
    if (Schema::isLocalPath(request.attendance)) {
        report.failure =
            QStringLiteral("データベース %1 はこの PC のファイルです。PC 用のユーザーは Firebird サーバーの"
                           "データベースにだけ作れます（組み込みエンジンは利用者を区別しません）。 / "
                           "The database is a local file: the PCs' user exists only on a Firebird server.")
                .arg(request.attendance);
        return report;
    }
    if (QString why = userNameRefusal(request.user); !why.isEmpty()) {
        report.failure = why;
        return report;
    }
    if (QString why = passwordRefusal(request.password); !why.isEmpty()) {
        report.failure = why;
        return report;
    }
    // SEC$USERS holds the name in upper case and the query compares it exactly, so "pc1" has to be
    // looked up as "PC1".
    const QString user = request.user.toUpper();

    FbConnection db(QStringLiteral("SERVER_SETUP"));
    db.setDatabase(request.attendance);
    db.setAccount(request.sysdba);
    // Connecting lies inside the block too, so an unreachable server or a wrong password ends as
    // report.failure and not as an exception.
    try {
        db.connect();
        const FbResult known =
            db.query(QStringLiteral("SELECT COALESCE(SEC$ADMIN, FALSE) AS A FROM SEC$USERS "
                                    "WHERE SEC$USER_NAME = :N"),
                     {{QStringLiteral("N"), user}});
        // Noted before CREATE OR ALTER USER runs, because afterwards the user exists either way
        // and the report could not tell a new user from a changed password.
        const bool existed = !known.rows.isEmpty();
        // A user who administers the server or owns the database holds every right whatever is
        // revoked: the PCs would be as mighty as before.
        const QString owner = db.query(QStringLiteral("SELECT TRIM(MON$OWNER) AS O FROM MON$DATABASE"))
                                  .firstValue(QStringLiteral("O"))
                                  .toString();
        // The first row is read only when there is one. This refusal has to come before the
        // statements below, which would already have changed that account's password.
        if ((existed && known.rows.first().value(0).toBool()) ||
            owner.compare(user, Qt::CaseInsensitive) == 0) {
            db.disconnect();
            report.failure =
                QStringLiteral("%1 はサーバーの管理者かデータベースの所有者なので、PC 用のユーザーに"
                               "できません。 / %1 administers the server or owns the database.")
                    .arg(user);
            return report;
        }
        // The password is a literal: DDL takes no parameters. It was checked to be plain ASCII.
        db.execute(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2 USING PLUGIN Srp")
                       .arg(user, literal(request.password)));
        report.lines << (existed
                             ? QStringLiteral("データベースのユーザー %1 のパスワードを設定し直しました。")
                             : QStringLiteral("データベースのユーザー %1 を作成しました。"))
                            .arg(user);
        // Exactly these rights: whatever the user was given before goes first.
        db.execute(QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(user));
        // The objects are read from this database at this point, so the grants fit what it holds.
        // They must follow the REVOKE, which would take them away again.
        const Statements grants = grantStatements(user, objectsOf(db));
        for (const QString &sql : grants.sql)
            db.execute(sql);
        report.lines << QStringLiteral("次の権限を付与しました（DDL の権限はありません）。");
        report.lines << grants.shown;
    } catch (const ClockLogError &error) {
        // Statements that ran before the error keep their effect, so the user may be left with
        // only some of its rights. Running the setup again starts over with the password and the
        // REVOKE and grants the full list.
        db.disconnect();
        report.failure = QStringLiteral("PC 用のユーザーを設定できませんでした。\r\n") + error.message();
        return report;
    }
    db.disconnect();

    // The postal database is optional, and a local file needs no grants because the embedded
    // engine does not tell users apart.
    if (!request.postal.isEmpty() && !Schema::isLocalPath(request.postal)) {
        FbConnection zip(QStringLiteral("SERVER_SETUP_ZIP"));
        zip.setDatabase(request.postal);
        zip.setAccount(request.sysdba);
        try {
            zip.connect();
            // Firebird keeps grants in each database, so the revoke and the grant are needed here
            // as well. The user belongs to the server and is not created a second time.
            zip.execute(QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(user));
            zip.execute(QStringLiteral("GRANT SELECT ON T_ZIP TO USER %1").arg(user));
            report.lines << QStringLiteral("  T_ZIP（郵便番号）: SELECT");
        } catch (const ClockLogError &error) {
            // A failure here becomes a line of the report and not its failure, since the
            // attendance database is already set up. Only the first line of the message is kept,
            // so that it fits the list.
            report.lines << QStringLiteral("※郵便番号データベースには権限を付与できませんでした: ") +
                                error.message().section(QLatin1Char('\n'), 0, 0);
        }
        zip.disconnect();
    }
    // Reached only when the attendance part has succeeded; each refusal or error there returns
    // earlier. The postal part has no influence on it.
    report.ok = true;
    return report;
}

} // namespace ServerSetup
