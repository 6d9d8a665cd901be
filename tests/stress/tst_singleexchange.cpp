/*
 * Runs statements against a Firebird server through a relay that counts network round trips, and
 * asserts both the values read and the number of exchanges they cost. A test opens its database
 * through the relay, sets the count back to zero once set-up is over, performs one operation and
 * compares the count before anything else uses the connection. Tests that need a whole set of data
 * modules point them at the relay's port as well, so one counter covers them. The numbers hold
 * only if the reset comes directly before the measured call, because connecting and filling tables
 * also cross the relay.
 */
#include "adminpasswordhash.h"
#include "commitcutrelay.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbconnection.h"
#include "fberror.h"
#include "fbtestserver.h"
#include "payperiodclosing.h"
#include "schemaupgrade.h"
#include "testdatabase.h"
#include "testservices.h"
#include "workingtimestore.h"

#include <QtTest>

namespace {

// A connection to a database of the fixture's server through a relay that counts round trips.
struct Remote
{
    // Declared before the connection, so it is listening before the connection attaches and is
    // destroyed after it; a detach in the connection's destructor still finds its relay.
    CommitCutRelay relay;
    FbConnection connection{QStringLiteral("REMOTE")};

    Remote(const FbTestServer &server, const QString &file) : relay(server.port())
    {
        // The server object knows nothing of the relay, so creating the database does not pass
        // through it.
        server.createAttendanceDatabase(file);
        // The port fills %1 first; the two-argument arg() then fills %2 and %3 in one pass, so a
        // percent sign in the folder is not taken for a place marker.
        connection.setDatabase(
            QStringLiteral("127.0.0.1/%1:%2/db/%3").arg(relay.port()).arg(server.folder(), file));
        connection.setAccount(FbTestServer::account());
        connection.connect();
        // The lasting read transaction a first read starts is not the statement's cost.
        connection.query(QStringLiteral("SELECT 1 AS N FROM RDB$DATABASE"));
        // Tests start from zero here: neither the attach nor the warm-up query above counts.
        relay.resetRoundTrips();
    }
};

} // namespace

// A statement of one row runs over a network in a single exchange, without a statement
// prepared first: its values cross both ways as the prepared statement's do, a missing row
// reads as nulls and a second row is an error. On a current database the start's upgrade
// check rides on the attachment's first statement.
class tst_SingleExchange : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_server = FbTestServer::fixture();
    // Qt Test runs the functions and their data rows on one object, so the counter goes on through
    // the whole run and no two calls get the same file name: SINGLE1.FDB, SINGLE2.FDB and so on.
    int m_databases = 0;

    QString nextFile() { return QStringLiteral("SINGLE%1.FDB").arg(++m_databases); }

private slots:
    // Qt Test calls this once before the other functions and skips them if it fails, so they may
    // rely on the server being configured.
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void valuesCrossAsPrepared_data()
    {
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QVariant>("value");
        // Holds a FieldKind as an int; the test casts it back when it describes the column.
        QTest::addColumn<int>("kind");
        // Matters for text only, where it repeats the 40 of the cast; the other kinds pass 0.
        QTest::addColumn<int>("byteSize");
        // Five characters, the wide space included, that take 15 bytes in UTF-8: a length counted
        // in characters would cut the text short.
        QTest::newRow("japanese text")
            << QStringLiteral("VARCHAR(40)") << QVariant(QStringLiteral("山田　太郎")) << int(FieldKind::Text)
            << 40;
        QTest::newRow("null text") << QStringLiteral("VARCHAR(40)") << QVariant() << int(FieldKind::Text)
                                   << 40;
        QTest::newRow("integer") << QStringLiteral("INTEGER") << QVariant(42) << int(FieldKind::Integer) << 0;
        // 2 to the power of 40 is 1099511627776, beyond 32 bits, so a value narrowed to an INTEGER
        // on the way would not compare equal.
        QTest::newRow("big integer") << QStringLiteral("BIGINT") << QVariant(qint64(1) << 40)
                                     << int(FieldKind::BigInt) << 0;
        QTest::newRow("null integer")
            << QStringLiteral("INTEGER") << QVariant() << int(FieldKind::Integer) << 0;
        // 7.75 is exact in binary, so it can be compared without a tolerance.
        QTest::newRow("hours") << QStringLiteral("DOUBLE PRECISION") << QVariant(7.75)
                               << int(FieldKind::Double) << 0;
        QTest::newRow("date") << QStringLiteral("DATE") << QVariant(QDate(2026, 12, 1))
                              << int(FieldKind::Date) << 0;
        // The 250 milliseconds show whether the fraction of a second survives the crossing.
        QTest::newRow("timestamp") << QStringLiteral("TIMESTAMP")
                                   << QVariant(DateTimes::make(QDate(2026, 12, 1), QTime(8, 59, 30, 250)))
                                   << int(FieldKind::DateTime) << 0;
    }

    // Reads one value three ways, by queryRow through the relay, by a prepared query on the same
    // connection and by queryRow on the embedded engine, and expects the same result from them.
    void valuesCrossAsPrepared()
    {
        QFETCH(QString, cast);
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(int, byteSize);
        // A type cannot be a statement parameter, so the cast is pasted into the text while the
        // value stays the parameter :V. The constant ONE tells a row whose value is null from a
        // missing row, which would read as null in both columns.
        const QString sql =
            QStringLiteral("SELECT CAST(:V AS %1) AS V, 1 AS ONE FROM RDB$DATABASE").arg(cast);
        const FbParams params{{QStringLiteral("V"), value}};
        // With no prepared statement to describe the result, the caller states the columns, in the
        // order of the select list.
        const QList<FbColumn> columns{fbColumn(QStringLiteral("V"), FieldKind(kind), byteSize),
                                      fbColumn(QStringLiteral("ONE"), FieldKind::Integer)};

        Remote remote(m_server, nextFile());
        const FbResult single = remote.connection.queryRow(sql, params, columns);
        // Checked before the prepared query runs, as that one adds exchanges of its own to the
        // same counter.
        QCOMPARE(remote.relay.roundTrips(), 1);
        const FbResult prepared = remote.connection.query(sql, params);
        QCOMPARE(single.rows.size(), 1);
        QCOMPARE(single.rows.first().value(0), prepared.rows.first().value(0));
        QCOMPARE(single.rows.first().value(0).isNull(), value.isNull());
        // A null may come back with a type, and such a QVariant need not equal the untyped one in
        // the data row; for nulls the isNull comparison above is the check.
        if (!value.isNull())
            QCOMPARE(single.rows.first().value(0), value);
        QCOMPARE(single.firstValue(QStringLiteral("ONE")).toInt(), 1);

        // The embedded engine prepares it instead, with the same values.
        TestDatabase local;
        // Declared after the local database, so the modules let go of it before it is destroyed.
        auto modules = local.open();
        const FbResult embedded = modules->DM_db_m.SQLC_DB.queryRow(sql, params, columns);
        QCOMPARE(embedded.rows.first().value(0), prepared.rows.first().value(0));
    }

    void oneRowAtMost()
    {
        Remote remote(m_server, nextFile());
        const QList<FbColumn> columns{fbColumn(QStringLiteral("N"), FieldKind::Integer)};
        const FbResult none = remote.connection.queryRow(
            QStringLiteral("SELECT 1 AS N FROM RDB$DATABASE WHERE 1 = 0"), {}, columns);
        // An empty result still gives one row, so callers may take the first row without asking;
        // they have to look at the values to learn that nothing was found.
        QCOMPARE(none.rows.size(), 1);
        QVERIFY(none.rows.first().value(0).isNull());
        // RDB$RELATIONS lists the system tables too, so it has more than one row even in a new
        // database.
        QVERIFY_THROWS_EXCEPTION(
            FbError,
            remote.connection.queryRow(QStringLiteral("SELECT 1 AS N FROM RDB$RELATIONS"), {}, columns));
        // The attachment is as usable as before.
        QCOMPARE(remote.connection.queryRow(QStringLiteral("SELECT 2 AS N FROM RDB$DATABASE"), {}, columns)
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 2);
    }

    // An UPDATE with RETURNING goes through queryRow as a select does, and its returned key tells
    // whether a record was hit.
    void updateReturningInTheTransaction()
    {
        const QString file = nextFile();
        Remote remote(m_server, file);
        FbTestServer::addEmployee(m_server.location(file), 1, QStringLiteral("0001"), QStringLiteral("山田"));
        remote.connection.execute(
            QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (7, 1, :D)"),
            {{QStringLiteral("D"), QDate(2026, 12, 1)}});
        const QString update =
            QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = :B WHERE CARD_ID = :ID RETURNING CARD_ID");
        const QList<FbColumn> key{fbColumn(QStringLiteral("CARD_ID"), FieldKind::Integer)};

        remote.connection.startTransaction();
        // Reset after startTransaction, so that whatever starting it sends is not counted as the
        // statement's.
        remote.relay.resetRoundTrips();
        const FbResult found = remote.connection.queryRow(
            update, {{QStringLiteral("B"), QStringLiteral("直行")}, {QStringLiteral("ID"), 7}}, key);
        QCOMPARE(remote.relay.roundTrips(), 1);
        QCOMPARE(found.firstValue(QStringLiteral("CARD_ID")).toInt(), 7);
        // Card 8 does not exist: the update changes nothing, RETURNING gives no row and the key
        // reads as null. It is no error, and the transaction can still be committed.
        const FbResult missing = remote.connection.queryRow(
            update, {{QStringLiteral("B"), QStringLiteral("直帰")}, {QStringLiteral("ID"), 8}}, key);
        QVERIFY(missing.firstValue(QStringLiteral("CARD_ID")).isNull());
        remote.connection.commit();

        // Read after the commit: the first text is stored, and the update that found no card left
        // it alone.
        QCOMPARE(remote.connection.query(QStringLiteral("SELECT BIKOU FROM T_CLOCKLOG WHERE CARD_ID = 7"))
                     .firstValue(QStringLiteral("BIKOU"))
                     .toString(),
                 QStringLiteral("直行"));
    }

    // The administrator password's check and a pay period's state, each one exchange.
    void passwordAndPeriodInOneExchangeEach()
    {
        const QString file = nextFile();
        Remote remote(m_server, file);
        remote.connection.execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = :P"),
                                  {{QStringLiteral("P"), QStringLiteral("abc")}});
        DataModules data(FbTestServer::account());
        // The location copied from the remote connection contains the relay's port, so the
        // modules' own attachment is counted by the same relay.
        FbTestServer::useDatabase(data, remote.connection.database());
        FbConnection &db = data.DM_db_m.SQLC_DB;
        TDM_db_lookup &lookup = data.DM_db_lookup;

        remote.relay.resetRoundTrips();
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("abc")));
        QCOMPARE(remote.relay.roundTrips(), 1);
        // A leading part of the stored password must not match.
        QVERIFY(!lookup.kanriPasswordMatches(QStringLiteral("ab")));
        // With a digest stored, the digest decides and the company record's column does not.
        AdminPasswordHash::write(db, QStringLiteral("秘密の合言葉"));
        remote.relay.resetRoundTrips();
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("秘密の合言葉")));
        QCOMPARE(remote.relay.roundTrips(), 1);
        QVERIFY(!lookup.kanriPasswordMatches(QStringLiteral("abc")));

        remote.relay.resetRoundTrips();
        // A period without a record gives an empty optional, which callers must tell from a record
        // whose closed flag is false; learning this costs one exchange too.
        QVERIFY(!PayPeriodClosing::period(db, QStringLiteral("2026-12")).has_value());
        QCOMPARE(remote.relay.roundTrips(), 1);
        QVERIFY(
            PayPeriodClosing::close(db, QStringLiteral("2026-12"), QDate(2026, 12, 1), QDate(2026, 12, 31)));
        const std::optional<PayPeriodClosing::Period> closed =
            PayPeriodClosing::period(db, QStringLiteral("2026-12"));
        QVERIFY(closed.has_value());
        QVERIFY(closed->closed);
        QCOMPARE(closed->first, QDate(2026, 12, 1));
        QCOMPARE(closed->last, QDate(2026, 12, 31));
        QVERIFY(closed->changedAt.isValid());
    }

    // A command reads the company record with the password's digest in one exchange, and
    // each employee it names in one more.
    void aCommandsStartInFewExchanges()
    {
        const QString file = nextFile();
        Remote remote(m_server, file);
        FbTestServer::addEmployee(m_server.location(file), 1, QStringLiteral("0001"), QStringLiteral("山田"));
        remote.connection.execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'pw', CUT_TIME = 15"));
        DataModules data(FbTestServer::account());
        FbConnection &db = data.DM_db_m.SQLC_DB;
        // Only the connection is opened here, so that reading the company record falls to
        // openForCommand below, where it is counted.
        db.setDatabase(remote.connection.database());
        db.connect();
        TDM_db_lookup &lookup = data.DM_db_lookup;

        remote.relay.resetRoundTrips();
        QVERIFY(lookup.openForCommand());
        QCOMPARE(remote.relay.roundTrips(), 1);
        QCOMPARE(lookup.cutTime(), 15);
        // Answered from what openForCommand has read: the count below is still 1.
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("pw")));
        QCOMPARE(remote.relay.roundTrips(), 1);
        QCOMPARE(lookup.employee(QStringLiteral("0001"))->name, QStringLiteral("山田"));
        QCOMPARE(lookup.syainIdByCode(QStringLiteral("0001")), std::optional<int>(1));
        QVERIFY(!lookup.employee(QStringLiteral("0002")).has_value());
        // The sum is 1 for the company record, 1 for employee 0001, none for the id of the same
        // code, and 1 for the unknown 0002, which makes 3.
        QCOMPARE(remote.relay.roundTrips(), 3);
    }

    // The working-time rules and the imported holidays of the years asked, as rows would give
    // them, in one exchange; a list too long for the row is read as rows.
    void rulesAndHolidaysInOneExchange_data()
    {
        QTest::addColumn<int>("holidays");
        QTest::addColumn<bool>("oneExchange");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("a year's") << 17 << true;
        // The days run from 2025-01-01 to 2027-09-27. The 730 that fall in 2025 and 2026 are still
        // too many for the single row.
        QTest::newRow("more than the row holds") << 1000 << false;
    }

    void rulesAndHolidaysInOneExchange()
    {
        QFETCH(int, holidays);
        QFETCH(bool, oneExchange);
        Remote remote(m_server, nextFile());
        WorkingTimeRules rules;
        rules.weekStart = 1;
        rules.holidaysAreRestDays = true;
        rules.monthlyLimit = 40 * 60;
        WorkingTimeStore::writeRules(remote.connection, rules);
        QList<JapaneseHolidays::Holiday> list;
        // Consecutive days with numbered names: a lost, doubled or swapped holiday shows up in the
        // comparison at the end.
        for (int i = 0; i < holidays; ++i)
            list.append({QDate(2025, 1, 1).addDays(i), QStringLiteral("振替休日（%1）").arg(i)});
        // The import for 2030 further down must add to these holidays, not replace them.
        if (!list.isEmpty())
            WorkingTimeStore::importHolidays(remote.connection, list);
        // One outside the years asked.
        WorkingTimeStore::importHolidays(remote.connection, {{QDate(2030, 1, 1), QStringLiteral("元日")}});

        remote.relay.resetRoundTrips();
        const WorkingTimeStore::RulesAndHolidays read =
            WorkingTimeStore::readRulesAndHolidays(remote.connection, 2025, 2026);
        // Compares two truth values: for the long list any count other than 1 passes, since how
        // many exchanges the rows take is not fixed here.
        QCOMPARE(remote.relay.roundTrips() == 1, oneExchange);
        QCOMPARE(read.rules.weekStart, 1);
        QVERIFY(read.rules.holidaysAreRestDays);
        QCOMPARE(read.rules.monthlyLimit, 40 * 60);
        QList<JapaneseHolidays::Holiday> expected;
        // Builds the expected list in date order, and the comparison below is by position, so the
        // order read matters as well as the content.
        for (const JapaneseHolidays::Holiday &h : list)
            if (h.date.year() <= 2026 && h.date.year() >= 2025)
                expected.append(h);
        QCOMPARE(read.imported, expected);
    }

    void currentDatabaseCostsNoExchangeOfItsOwn_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::addColumn<int>("exchanges");
        // A new database's indices have an empty table's selectivity: whether there are cards
        // enough to measure them is asked of the card table.
        QTest::newRow("new") << false << 1;
        // With enough cards and fresh statistics nothing is left to ask, so the upgrade check
        // sends nothing of its own.
        QTest::newRow("in use, measured") << true << 0;
    }

    void currentDatabaseCostsNoExchangeOfItsOwn()
    {
        QFETCH(bool, measured);
        QFETCH(int, exchanges);
        const QString file = nextFile();
        // The direct location goes around the relay, which is created only after the filling.
        const QString direct = m_server.createAttendanceDatabase(file);
        if (measured) {
            FbTestServer::addEmployee(direct, 1, QStringLiteral("0001"), QStringLiteral("山田"));
            FbConnection filler(QStringLiteral("FILL"));
            filler.setDatabase(direct);
            filler.setAccount(FbTestServer::account());
            filler.connect();
            // Inserts the least number of cards that counts as measured, one a day: I = 0 gives
            // card 1 on 2020-01-01, I = 1 card 2 on 2020-01-02. Inserting does not refresh an
            // index's selectivity in Firebird, so SET STATISTICS follows for the table's indices;
            // it is not allowed directly in a block, hence EXECUTE STATEMENT. TRIM takes the
            // padding off the index name before it is quoted.
            filler.execute(
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE NAME VARCHAR(63); BEGIN "
                    "WHILE (I < %1) DO BEGIN "
                    "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES (:I + 1, 1, DATEADD(:I DAY "
                    "TO "
                    "TIMESTAMP '2020-01-01')); I = I + 1; END "
                    "FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'T_CLOCKLOG' "
                    "INTO :NAME DO EXECUTE STATEMENT 'SET STATISTICS INDEX \"' || NAME || '\"'; END")
                    .arg(SchemaUpgrade::MeasuredCardsAtLeast));
            filler.disconnect();
        }

        TestServices services;
        CommitCutRelay relay(m_server.port());
        FbConnection &db = services.modules->DM_db_m.SQLC_DB;
        db.disconnect();
        db.setDatabase(
            QStringLiteral("127.0.0.1/%1:%2/db/%3").arg(relay.port()).arg(m_server.folder(), file));
        // Has to be set before connect, because the probe travels with the attachment's first
        // statement. The answers are there as soon as connect returns, before the count is reset.
        db.setFirstStatementProbe(SchemaUpgrade::probe());
        db.connect();
        QVERIFY(db.probeAnswers().has_value());
        relay.resetRoundTrips();
        QVERIFY(SchemaUpgrade(services).DB_UPDATE());
        QCOMPARE(relay.roundTrips(), exchanges);
        QVERIFY(services.script.unexpected().isEmpty());

        // Without the probe the upgrade asks the same itself, in one exchange more.
        db.disconnect();
        // An empty probe turns it off for the next attachment, and reconnecting leaves no answers
        // from the last one to fall back on.
        db.setFirstStatementProbe({});
        db.connect();
        QVERIFY(!db.probeAnswers().has_value());
        relay.resetRoundTrips();
        QVERIFY(SchemaUpgrade(services).DB_UPDATE());
        // A new database now takes 2 exchanges and a measured one 1.
        QCOMPARE(relay.roundTrips(), exchanges + 1);
    }
};

// The Q_OBJECT class is defined in this source and not in a header, so its generated moc code has
// to be included below, after the class.
QTEST_MAIN(tst_SingleExchange)
#include "tst_singleexchange.moc"
