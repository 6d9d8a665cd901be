/*
 * Reads a database's system tables over an attachment of its own and lists, as Japanese lines for
 * the user, where they depart from ExpectedMetadata::attendance(). differences() opens one Reader
 * and hands it to the checks for triggers, routines and grants in turn; each fetches text rows
 * with rows(), compares them and appends to the same list. Triggers are compared down to their
 * source, routines and packages by name, grants by object, privilege letter and grantee. The
 * Reader keeps one attachment and one read-only transaction for the whole run and ends both when
 * it goes out of scope.
 */
#include "metadatacheck.h"

#include "expectedmetadata.h"
#include "fbapi.h"
#include "schema.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Firebird;

namespace MetadataCheck {

namespace {

using Row = std::vector<std::optional<QString>>;

// Every column is fetched as UTF-8 text: the engine converts numbers, and the sources are cast
// in the statement. Longer texts than this are cut (and then differ from every expected one).
constexpr unsigned kColumnBytes = 32000;
// Firebird's number for the UTF8 character set, in the form setCharSet() takes it.
constexpr unsigned kUtf8 = 4;

// An attachment of its own, with only what reading system tables needs: the database's
// triggers must not run, and nothing is written.
class Reader final
{
public:
    // Opens in two stages, the attachment and then the transaction. C++ runs no destructor for an
    // object whose constructor throws, so each stage has to clean up after itself before the
    // exception goes on.
    Reader(const QString &location, const DatabaseAccount &account)
    {
        FbApi::Status status;
        IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(status.get(), isc_dpb_user_name, account.user.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_password, account.password.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_lc_ctype, "UTF8");
            dpb->insertInt(status.get(), isc_dpb_no_db_triggers, 1);
            dpb->insertInt(status.get(), isc_dpb_connect_timeout, 10);
            // A local file name goes to the engine in the encoding of the file system; any other
            // location is sent as UTF-8.
            const QByteArray path =
                Schema::isLocalPath(location) ? QFile::encodeName(location) : location.toUtf8();
            FbApi::clearStaleErrno();
            m_attachment = FbApi::provider()->attachDatabase(status.get(), path.constData(),
                                                             dpb->getBufferLength(status.get()),
                                                             dpb->getBuffer(status.get()));
        } catch (...) {
            // Nothing is attached yet when this stage fails, so the parameter builder is all there
            // is to free.
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        IXpbBuilder *tpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::TPB, nullptr, 0);
        try {
            tpb->insertTag(status.get(), isc_tpb_read);
            // Concurrency is Firebird's snapshot isolation: the queries of all three checks see
            // the database as it was when the transaction started, even if someone changes
            // definitions meanwhile. The list of tables and the list of triggers therefore fit
            // together.
            tpb->insertTag(status.get(), isc_tpb_concurrency);
            m_transaction = m_attachment->startTransaction(status.get(), tpb->getBufferLength(status.get()),
                                                           tpb->getBuffer(status.get()));
        } catch (...) {
            tpb->dispose();
            // The attachment exists by now and the destructor will not run, so it is detached
            // here.
            close();
            throw;
        }
        tpb->dispose();
    }

    ~Reader() { close(); }
    Q_DISABLE_COPY_MOVE(Reader)

    std::vector<Row> rows(const char *sql)
    {
        FbApi::Status status;
        IStatement *statement = nullptr;
        IMessageMetadata *prepared = nullptr;
        IMessageMetadata *text = nullptr;
        IResultSet *cursor = nullptr;
        std::vector<Row> result;
        // Shared by the normal end and the error path. A failure can come at any step, so only the
        // handles obtained so far are released; the others are still null.
        auto release = [&] {
            FbApi::Status quiet;
            if (cursor)
                cursor->release();
            if (text)
                text->release();
            if (prepared)
                prepared->release();
            if (statement)
                statement->release();
        };
        try {
            // A length of 0 tells the engine that the statement ends at its null character; 3 is
            // the SQL dialect.
            statement = m_attachment->prepare(status.get(), m_transaction, 0, sql, 3,
                                              IStatement::PREPARE_PREFETCH_METADATA);
            prepared = statement->getOutputMetadata(status.get());
            const unsigned columns = prepared->getCount(status.get());
            IMetadataBuilder *builder = prepared->getBuilder(status.get());
            try {
                for (unsigned i = 0; i < columns; ++i) {
                    // The output format is rewritten so that each column arrives as nullable
                    // VARCHAR text, whatever its own type. In Firebird's type codes the lowest bit
                    // marks a column as nullable, hence the + 1; the null flag is read for every
                    // column below.
                    builder->setType(status.get(), i, SQL_VARYING + 1);
                    builder->setSubType(status.get(), i, 0);
                    builder->setScale(status.get(), i, 0);
                    builder->setCharSet(status.get(), i, kUtf8);
                    // Enough for the longest cast in these statements: 8000 characters of trigger
                    // source at up to 4 bytes each in UTF-8 make 32000 bytes.
                    builder->setLength(status.get(), i, kColumnBytes);
                }
                text = builder->getMetadata(status.get());
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            // One buffer serves every row and the next fetch overwrites it, so the values are
            // copied into QStrings before the loop goes on.
            QByteArray buffer(int(text->getMessageLength(status.get())), '\0');
            std::vector<unsigned> offsets, nullOffsets;
            for (unsigned i = 0; i < columns; ++i) {
                offsets.push_back(text->getOffset(status.get(), i));
                nullOffsets.push_back(text->getNullOffset(status.get(), i));
            }
            // Passing the rewritten format here is what makes the engine convert. The offsets
            // above must come from this same format, not from the prepared one.
            cursor = statement->openCursor(status.get(), m_transaction, nullptr, nullptr, text, 0);
            while (cursor->fetchNext(status.get(), reinterpret_cast<unsigned char *>(buffer.data())) ==
                   IStatus::RESULT_OK) {
                Row row;
                for (unsigned i = 0; i < columns; ++i) {
                    const char *base = buffer.constData();
                    // The null flag is a 16-bit number, not 0 for NULL. The column then becomes an
                    // empty optional, which keeps the later columns at their positions.
                    if (*reinterpret_cast<const short *>(base + nullOffsets[i]) != 0) {
                        row.emplace_back();
                        continue;
                    }
                    // A VARCHAR value starts with its length in bytes as a 16-bit number and the
                    // text follows 2 bytes later. With an offset of 10, the length is at 10 and 11
                    // and the text begins at 12.
                    const auto length = *reinterpret_cast<const unsigned short *>(base + offsets[i]);
                    row.emplace_back(QString::fromUtf8(base + offsets[i] + 2, length).trimmed());
                }
                result.push_back(std::move(row));
            }
            cursor->close(status.get());
            // A successful close() also releases the cursor, so the pointer is cleared to keep
            // release() from doing it a second time. If close() throws, the pointer is still set
            // and release() frees it.
            cursor = nullptr;
        } catch (const FbException &error) {
            // The handles are released first because rethrow() leaves the function.
            release();
            FbApi::rethrow(error);
        }
        release();
        return result;
    }

private:
    // The transaction has to end before the attachment, since Firebird refuses to detach while one
    // is active. Pointers that were not set are skipped, so this also serves a half-built Reader,
    // and a second call does nothing. Errors are swallowed: the transaction only read, so there is
    // no work to lose.
    void close() noexcept
    {
        FbApi::Status status;
        try {
            if (m_transaction) {
                m_transaction->rollback(status.get());
                m_transaction = nullptr;
            }
        } catch (const FbException &) {
            m_transaction = nullptr;
        }
        try {
            if (m_attachment) {
                FbApi::clearStaleErrno();
                m_attachment->detach(status.get());
                m_attachment = nullptr;
            }
        } catch (const FbException &) {
            // A successful detach() gives up the interface itself; after a failed one the
            // reference is still held and is released by hand.
            if (m_attachment)
                m_attachment->release();
            m_attachment = nullptr;
        }
    }

    // Both are owned by the Reader and null before they are opened and after close(). The
    // transaction belongs to this attachment and must not outlive it.
    IAttachment *m_attachment = nullptr;
    ITransaction *m_transaction = nullptr;
};

// NULL and a column beyond the row both read as an empty string, which toInt() and toLongLong() in
// turn make 0.
QString text(const Row &row, size_t column)
{
    return column < row.size() && row[column] ? *row[column] : QString();
}

// What a trigger does, as the list shows it.
QString triggerKind(const QString &table, qint64 type)
{
    // Only single events have a name here. A trigger for several events has another number and is
    // shown by it: BEFORE INSERT OR UPDATE is 17 and appears as 種類 17.
    static const QHash<qint64, QString> tableKinds = {
        {1, QStringLiteral("BEFORE INSERT")}, {2, QStringLiteral("AFTER INSERT")},
        {3, QStringLiteral("BEFORE UPDATE")}, {4, QStringLiteral("AFTER UPDATE")},
        {5, QStringLiteral("BEFORE DELETE")}, {6, QStringLiteral("AFTER DELETE")},
    };
    static const QHash<qint64, QString> databaseKinds = {
        {8192, QStringLiteral("ON CONNECT")},
        {8193, QStringLiteral("ON DISCONNECT")},
        {8194, QStringLiteral("ON TRANSACTION START")},
        {8195, QStringLiteral("ON TRANSACTION COMMIT")},
        {8196, QStringLiteral("ON TRANSACTION ROLLBACK")},
    };
    // The query turns a missing relation name into an empty string, so an empty table means a
    // trigger on the database or on DDL statements.
    if (!table.isEmpty())
        return QStringLiteral("%1 の %2")
            .arg(table, tableKinds.value(type, QStringLiteral("種類 %1").arg(type)));
    // Two bits of the type tell the families apart. 8194 is 0x2002 and leaves 0x2000 under the
    // mask, a database trigger; 0x4002 leaves 0x4000, a DDL trigger.
    constexpr qint64 kindMask = 0x6000;
    constexpr qint64 ddl = 0x4000;
    if ((type & kindMask) == ddl)
        return QStringLiteral("DDL トリガー");
    return QStringLiteral("データベースの %1")
        .arg(databaseKinds.value(type, QStringLiteral("種類 %1").arg(type)));
}

// For display only: the grants are compared by letter. A letter not in the table is shown as it
// is.
QString privilegeName(const QString &letter)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("S"), QStringLiteral("SELECT")},
        {QStringLiteral("I"), QStringLiteral("INSERT")},
        {QStringLiteral("U"), QStringLiteral("UPDATE")},
        {QStringLiteral("D"), QStringLiteral("DELETE")},
        {QStringLiteral("R"), QStringLiteral("REFERENCES")},
        {QStringLiteral("X"), QStringLiteral("EXECUTE")},
        {QStringLiteral("G"), QStringLiteral("USAGE")},
        {QStringLiteral("M"), QStringLiteral("ロールの付与")},
        {QStringLiteral("C"), QStringLiteral("CREATE")},
        {QStringLiteral("L"), QStringLiteral("ALTER")},
        {QStringLiteral("O"), QStringLiteral("DROP")},
    };
    return names.value(letter, letter);
}

// Goes both ways: first from the database's triggers to the expected ones, for unknown and altered
// triggers, then from the expected ones back, for missing triggers.
void checkTriggers(Reader &reader, const ExpectedMetadata::Set &expected, QStringList &found)
{
    // The names of the user's relations, views included. They are needed at the end to decide
    // whether a missing trigger matters.
    QSet<QString> tables;
    for (const Row &row : reader.rows(
             "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        tables.insert(text(row, 0));

    // Triggers made for CHECK constraints belong to their tables' definitions.
    const std::vector<Row> triggers = reader.rows(
        "SELECT TRIM(T.RDB$TRIGGER_NAME), TRIM(COALESCE(T.RDB$RELATION_NAME, '')), T.RDB$TRIGGER_TYPE, "
        "COALESCE(T.RDB$TRIGGER_INACTIVE, 0), "
        "CAST(SUBSTRING(T.RDB$TRIGGER_SOURCE FROM 1 FOR 8000) AS VARCHAR(8000) CHARACTER SET UTF8) "
        "FROM RDB$TRIGGERS T WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
        "(SELECT 1 FROM RDB$CHECK_CONSTRAINTS C WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME) "
        "ORDER BY 1");
    QSet<QString> seen;
    for (const Row &row : triggers) {
        const QString name = text(row, 0);
        const QString table = text(row, 1);
        const qint64 type = text(row, 2).toLongLong();
        const bool inactive = text(row, 3).toInt() != 0;
        // The expected sources go through the same function below, so both sides are compared in
        // the same form. A trigger without a source gives an empty text here.
        const QString source = ExpectedMetadata::normalizedSource(text(row, 4));
        seen.insert(name);
        const auto known = std::find_if(expected.triggers.begin(), expected.triggers.end(),
                                        [&](const ExpectedMetadata::Trigger &t) { return t.name == name; });
        // There is nothing to compare an unknown trigger with, so it gets this one line, which
        // also says whether it is inactive.
        if (known == expected.triggers.end()) {
            found << QStringLiteral("不明なトリガー: %1（%2%3）")
                         .arg(name, triggerKind(table, type),
                              inactive ? QStringLiteral("、無効") : QString());
            continue;
        }
        // The three tests from here on are independent: a known trigger that was moved, switched
        // off and rewritten adds three lines.
        if (known->table != table || known->type != type)
            found << QStringLiteral("トリガー %1 の対象または種類が違います（%2）")
                         .arg(name, triggerKind(table, type));
        if (inactive)
            found << QStringLiteral("トリガー %1 が無効（INACTIVE）になっています").arg(name);
        // A trigger may have several accepted sources; matching one of them is enough.
        const bool sameSource =
            std::any_of(known->sources.begin(), known->sources.end(),
                        [&](const QString &s) { return ExpectedMetadata::normalizedSource(s) == source; });
        if (!sameSource)
            found << QStringLiteral("トリガー %1 の内容がこのバージョンのものと違います").arg(name);
    }
    // A trigger counts as missing only when it names a table in requiredWith and the database has
    // that table. One with an empty requiredWith, or whose table is absent, may be missing without
    // a line.
    for (const ExpectedMetadata::Trigger &trigger : expected.triggers) {
        if (!seen.contains(trigger.name) && !trigger.requiredWith.isEmpty() &&
            tables.contains(trigger.requiredWith))
            found << QStringLiteral("トリガー %1 がありません（%2 はあります）")
                         .arg(trigger.name, trigger.requiredWith);
    }
}

// Procedures, functions and packages are compared by name. What lies inside a package is passed
// over, and the package itself is looked up at the end.
void checkRoutines(Reader &reader, const ExpectedMetadata::Set &expected, QStringList &found)
{
    QSet<QString> procedures;
    for (const Row &row :
         reader.rows("SELECT TRIM(RDB$PROCEDURE_NAME), TRIM(COALESCE(RDB$PACKAGE_NAME, '')) "
                     "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 1")) {
        const QString name = text(row, 0);
        const QString package = text(row, 1);
        if (!package.isEmpty())
            continue; // listed with its package
        // Only procedures outside packages get here, so a packaged one of the same name does not
        // stand in for a required procedure.
        procedures.insert(name);
        const bool known = std::any_of(expected.procedures.begin(), expected.procedures.end(),
                                       [&](const ExpectedMetadata::Procedure &p) { return p.name == name; });
        if (!known)
            found << QStringLiteral("不明なストアドプロシージャ: %1").arg(name);
    }
    // The way back covers procedures marked as required; the others may be absent.
    for (const ExpectedMetadata::Procedure &procedure : expected.procedures) {
        if (procedure.required && !procedures.contains(procedure.name))
            found << QStringLiteral("ストアドプロシージャ %1 がありません").arg(procedure.name);
    }
    for (const Row &row :
         reader.rows("SELECT TRIM(RDB$FUNCTION_NAME), TRIM(COALESCE(RDB$PACKAGE_NAME, '')) "
                     "FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2, 1")) {
        // Skips functions inside a package as well as expected ones. Unlike procedures, an
        // expected function that is absent gives no line.
        if (!text(row, 1).isEmpty() || expected.functions.contains(text(row, 0)))
            continue;
        found << QStringLiteral("不明な関数: %1").arg(text(row, 0));
    }
    for (const Row &row : reader.rows("SELECT TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")) {
        if (!expected.packages.contains(text(row, 0)))
            found << QStringLiteral("不明なパッケージ: %1").arg(text(row, 0));
    }
}

void checkGrants(Reader &reader, const ExpectedMetadata::Set &expected, QStringList &found)
{
    // Rights granted by someone (the engine's own have no grantor) to anyone but SYSDBA and the
    // database's owner, who hold every right anyway.
    const std::vector<Row> grants =
        reader.rows("SELECT TRIM(P.RDB$USER), TRIM(P.RDB$PRIVILEGE), COALESCE(P.RDB$GRANT_OPTION, 0), "
                    "TRIM(P.RDB$RELATION_NAME), TRIM(COALESCE(P.RDB$FIELD_NAME, '')) "
                    "FROM RDB$USER_PRIVILEGES P WHERE P.RDB$GRANTOR IS NOT NULL AND P.RDB$USER <> 'SYSDBA' "
                    "AND P.RDB$USER <> (SELECT TRIM(MON$OWNER) FROM MON$DATABASE) ORDER BY 1, 4, 2");
    QSet<QString> listed;
    for (const Row &row : grants) {
        const QString grantee = text(row, 0);
        const QString privilege = text(row, 1);
        // Firebird stores 1 for WITH GRANT OPTION and 2 for a role granted WITH ADMIN OPTION; both
        // count here.
        const bool grantOption = text(row, 2).toInt() != 0;
        const QString object = text(row, 3);
        bool allowed = false;
        // M is membership in a role, and the object is then the role's name. Roles work by a list
        // of forbidden ones, so an unlisted role is accepted, while other rights need a matching
        // entry in the expected grants.
        if (privilege == QLatin1String("M"))
            allowed = !expected.forbiddenRoles.contains(object);
        else
            allowed = std::any_of(
                expected.grants.begin(), expected.grants.end(), [&](const ExpectedMetadata::Grant &g) {
                    // The object must match unless the entry holds for any object, the letter must
                    // be among its privileges, and an empty grantee in the entry stands for
                    // everyone.
                    return (g.object == object || g.object == QLatin1String(ExpectedMetadata::AnyObject)) &&
                           g.privileges.contains(privilege) && (g.grantee.isEmpty() || g.grantee == grantee);
                });
        // The right to pass a privilege on is reported even where the privilege itself is
        // expected.
        if (allowed && !grantOption)
            continue;
        const QString line = QStringLiteral("不明な権限: %1 に %2 の %3%4")
                                 .arg(grantee, object, privilegeName(privilege),
                                      grantOption ? QStringLiteral("（WITH GRANT OPTION）") : QString());
        // One line for a right that is granted column by column.
        if (!listed.contains(line)) {
            listed.insert(line);
            found << line;
        }
    }
}

} // namespace

QStringList differences(const QString &location, const DatabaseAccount &account)
{
    const ExpectedMetadata::Set expected = ExpectedMetadata::attendance();
    try {
        // One Reader for all checks keeps them in the same snapshot. The lines come out in the
        // order of the calls: triggers, routines, grants.
        Reader reader(location, account);
        QStringList found;
        checkTriggers(reader, expected, found);
        checkRoutines(reader, expected, found);
        checkGrants(reader, expected, found);
        return found;
    } catch (const FbException &error) {
        // rows() passes its own failures to rethrow() itself, so this handler serves those from
        // opening the Reader.
        FbApi::rethrow(error);
    }
}

} // namespace MetadataCheck
