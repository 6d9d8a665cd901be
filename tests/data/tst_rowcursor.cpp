/*
 * Walks real statements with RowCursor::forEach and compares what the callback reads with what
 * query() returns on the same connection. One database with five cards is built in initTestCase()
 * and shared by all the test functions, which works because they only read from it. The cardIds()
 * helper collects ids through a cursor, and several tests call it again after an early stop or an
 * error to show that the connection still serves statements.
 */
#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fberror.h"
#include "recordset.h"
#include "rowcursor.h"
#include "testdatabase.h"

#include <QtTest>

// Rows read one at a time as they are fetched: the values equal what query() gives for the
// same statement, the walk can stop early, and neither a database error nor an error of the
// reader leaves the connection unusable.
class tst_RowCursor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Holds the connection the tests use. It is declared after m_db, so it would also be destroyed
    // first if cleanupTestCase() did not run.
    std::unique_ptr<DataModules> m_modules;

    // Returns a reference to the one shared connection, so anything a stopped or failed walk left
    // behind would meet the next statement.
    FbConnection &connection() { return m_modules->DM_db_m.SQLC_DB; }

    // The callback returns false to end the walk. With stopAfter 2, the second id is added, the
    // size equals 2 and reading stops; the default -1 never equals a size, so every row is read.
    QList<int> cardIds(const QString &sql, int stopAfter = -1)
    {
        QList<int> ids;
        RowCursor::forEach(connection(), sql, {}, [&](const RowCursor &row) {
            ids << int(*row.integer(row.columnIndex(QStringLiteral("CARD_ID"))));
            return ids.size() != stopAfter;
        });
        return ids;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        // One card a day from 1 to 5 April 2024. Other tests count on these five rows and on their
        // dates.
        for (int day = 1; day <= 5; ++day)
            m_db->addCard(1, QDate(2024, 4, day), DateTimes::make(QDate(2024, 4, day), QTime(8, 30)));
        m_modules = m_db->open();
    }

    void cleanupTestCase()
    {
        m_modules.reset();
        m_db.reset();
    }

    void valuesAsQueryGivesThem_data()
    {
        QTest::addColumn<QString>("expression");
        // Chooses the reader the test calls: text(), dateTime(), number(), or integer() after
        // number().
        QTest::addColumn<QString>("kind");
        QTest::newRow("varchar kanji") << QStringLiteral("CAST('山田 ～太郎' AS VARCHAR(20))") << "text";
        // The test does not say how padding should look, only that the cursor and query() agree on
        // it.
        QTest::newRow("char padded") << QStringLiteral("CAST('ab' AS CHAR(5))") << "text";
        QTest::newRow("empty varchar") << QStringLiteral("CAST('' AS VARCHAR(5))") << "text";
        QTest::newRow("null varchar") << QStringLiteral("CAST(NULL AS VARCHAR(5))") << "text";
        QTest::newRow("octets") << QStringLiteral("CAST('AB' AS VARCHAR(4) CHARACTER SET OCTETS)") << "text";
        QTest::newRow("timestamp with ms")
            << QStringLiteral("CAST('2024-04-01 23:59:58.123' AS TIMESTAMP)") << "dateTime";
        QTest::newRow("null timestamp") << QStringLiteral("CAST(NULL AS TIMESTAMP)") << "dateTime";
        // A DATE has no time of its own but is read through dateTime() like a timestamp.
        QTest::newRow("date") << QStringLiteral("CAST('2024-02-29' AS DATE)") << "dateTime";
        QTest::newRow("numeric 9,2") << QStringLiteral("CAST(-12.34 AS NUMERIC(9,2))") << "number";
        QTest::newRow("numeric 18,4") << QStringLiteral("CAST(7.1234 AS NUMERIC(18,4))") << "number";
        QTest::newRow("smallint") << QStringLiteral("CAST(-7 AS SMALLINT)") << "integer";
        QTest::newRow("integer") << QStringLiteral("CAST(123456 AS INTEGER)") << "integer";
        // 9000000000 does not fit in 32 bits, so a reader that narrowed the value would be caught
        // here.
        QTest::newRow("bigint") << QStringLiteral("CAST(9000000000 AS BIGINT)") << "integer";
        QTest::newRow("double") << QStringLiteral("CAST(1.0 / 3 AS DOUBLE PRECISION)") << "number";
        QTest::newRow("float") << QStringLiteral("CAST(0.1 AS FLOAT)") << "number";
        QTest::newRow("null double") << QStringLiteral("CAST(NULL AS DOUBLE PRECISION)") << "number";
    }

    void valuesAsQueryGivesThem()
    {
        QFETCH(QString, expression);
        QFETCH(QString, kind);
        // RDB$DATABASE is Firebird's system table with exactly one row, so the expression is
        // evaluated once and the walk must see one row.
        const QString sql = QStringLiteral("SELECT %1 AS V FROM RDB$DATABASE").arg(expression);
        const QVariant expected = connection().query(sql).firstValue(QStringLiteral("V"));
        int rows = 0;
        // Starts at -1, so the later comparison with 0 also proves that the callback found the
        // column.
        int column = -1;
        bool null = false;
        QVariant read;
        RowCursor::forEach(connection(), sql, {}, [&](const RowCursor &row) {
            ++rows;
            // The statement's alias is V and the lookup asks for v, so names have to match
            // regardless of case.
            column = row.columnIndex(QStringLiteral("v"));
            null = row.isNull(column);
            if (kind == QLatin1String("text"))
                read = row.text(column);
            else if (kind == QLatin1String("dateTime"))
                read = row.dateTime(column);
            else if (const std::optional<double> number = row.number(column))
                read = *number;
            // Integer columns pass through number() first, so that must accept them too; the
            // integer result then replaces the double. The dereference needs a value, which holds
            // because no integer row in the table is NULL.
            if (kind == QLatin1String("integer"))
                read = *row.integer(column);
            return true;
        });
        QCOMPARE(rows, 1);
        QCOMPARE(column, 0);
        // NULL is compared separately because the text comparison below treats a null string and
        // an empty one as equal.
        QCOMPARE(null, RecordSet::isNullValue(expected));
        if (kind == QLatin1String("text")) {
            QCOMPARE(read.toString(), expected.toString());
        } else if (kind == QLatin1String("dateTime")) {
            // A DATE column reads as the midnight that begins it.
            QCOMPARE(read.toDateTime(), expected.metaType().id() == QMetaType::QDate
                                            ? DateTimes::make(expected.toDate())
                                            : expected.toDateTime());
        } else if (kind == QLatin1String("number")) {
            // For a NULL, number() returns an empty optional and read is never assigned, so its
            // validity has to mirror the null flag.
            QCOMPARE(read.isValid(), !null);
            if (!null)
                QCOMPARE(read.toDouble(), expected.toDouble());
        } else {
            QCOMPARE(read.toLongLong(), expected.toLongLong());
        }
    }

    void rowsComeInOrderAndTheWalkCanStop()
    {
        const QString sql = QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG ORDER BY CARD_DATE");
        QList<int> all;
        // The order query() gives serves as the yardstick, so no card ids need to be written into
        // the test.
        for (const QVector<QVariant> &row : connection().query(sql).rows)
            all << row.value(0).toInt();
        QCOMPARE(all.size(), 5);
        QCOMPARE(cardIds(sql), all);
        QCOMPARE(cardIds(sql, 2), all.mid(0, 2));
        // The statement stopped half-way runs again from its first row.
        QCOMPARE(cardIds(sql), all);
        // With no matching row the callback is never called, and the list stays empty without an
        // error.
        QCOMPARE(cardIds(QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG WHERE CARD_ID < 0")), QList<int>());
    }

    void parametersAreBound()
    {
        int rows = 0;
        RowCursor::forEach(
            connection(),
            QStringLiteral("SELECT CARD_DATE FROM T_CLOCKLOG WHERE CARD_DATE >= :S_DATE "
                           "AND CARD_DATE <= :E_DATE ORDER BY CARD_DATE"),
            {{QStringLiteral("S_DATE"), QDate(2024, 4, 2)}, {QStringLiteral("E_DATE"), QDate(2024, 4, 3)}},
            [&](const RowCursor &row) {
                // Counting comes first, so row 1 is compared with 1 + 1 = 2 April and row 2 with 3
                // April. Returning false on a mismatch ends the walk.
                ++rows;
                return row.dateTime(0).date() == QDate(2024, 4, 1 + rows);
            });
        QCOMPARE(rows, 2);
    }

    void aValueOfAnotherKindCannotBeRead_data()
    {
        // Names the reader to misuse. In the statement column 0 is an integer, 1 a text and 2 a
        // date; index 3 is one past the last column.
        QTest::addColumn<QString>("read");
        QTest::newRow("text of an integer") << "text";
        QTest::newRow("date of an integer") << "dateTime";
        QTest::newRow("integer of a text") << "integer";
        QTest::newRow("number of a timestamp") << "number";
        QTest::newRow("no such column") << "missing";
    }

    void aValueOfAnotherKindCannotBeRead()
    {
        QFETCH(QString, read);
        const QString sql =
            QStringLiteral("SELECT CARD_ID, BIKOU, CARD_DATE FROM T_CLOCKLOG ORDER BY CARD_DATE");
        int rows = 0;
        bool thrown = false;
        try {
            RowCursor::forEach(connection(), sql, {}, [&](const RowCursor &row) {
                ++rows;
                if (read == QLatin1String("text"))
                    row.text(0);
                else if (read == QLatin1String("dateTime"))
                    row.dateTime(0);
                else if (read == QLatin1String("integer"))
                    row.integer(1);
                else if (read == QLatin1String("number"))
                    row.number(2);
                else
                    row.isNull(3);
                // Reached only if the reader did not throw, in which case the walk would go on and
                // the row count below would exceed 1.
                return true;
            });
        } catch (const FbError &) {
            // A wrong type or index is the caller's mistake, so it has to arrive as ClockLogError;
            // an FbError fails the test at once.
            QFAIL("a reader's error is not the database's");
        } catch (const ClockLogError &error) {
            thrown = !error.message().isEmpty();
        }
        QVERIFY(thrown);
        // The reader's error ended the walk at its first row; the connection reads on.
        QCOMPARE(rows, 1);
        QCOMPARE(cardIds(QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG")).size(), 5);
    }

    void aFailedStatementIsTheDatabasesError()
    {
        // The column does not exist, so the statement itself fails and the error has to come out
        // of forEach() as FbError.
        QVERIFY_THROWS_EXCEPTION(FbError, RowCursor::forEach(connection(),
                                                             QStringLiteral("SELECT NO_SUCH FROM T_CLOCKLOG"),
                                                             {}, [](const RowCursor &) { return true; }));
        // Reading all five cards over the same connection shows that the failed statement did not
        // block it.
        QCOMPARE(cardIds(QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG")).size(), 5);
    }
};

QTEST_GUILESS_MAIN(tst_RowCursor)
#include "tst_rowcursor.moc"
