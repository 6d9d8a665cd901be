/*
 * Exercises a Firebird connection against a fresh test database in each test: text conversion,
 * parameter binding, column types, transactions, errors, closing and reopening. Several tests
 * write through one connection and read back through another or through the TestDatabase helper,
 * which shows what was really stored. Statements run outside an FbTransaction take effect at once,
 * while those inside one need its commit. Failures arrive as exceptions, which are caught by hand
 * where the message matters.
 */
#include "clocklogerror.h"
#include "datetimes.h"
#include "fbconnection.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "testdatabase.h"

#include <QProcess>
#include <QtTest>

class tst_FbConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void windows31jRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("circled digit") << QStringLiteral("①②③");
        // Mapping tables for Japanese text disagree on the Unicode character for this dash, so
        // encoding with one table and decoding with another would show up in this row.
        QTest::newRow("wave dash") << QStringLiteral("９：００～１８：００");
        // 髙 is in Windows-31J but not in plain Shift_JIS, and the space between the names is the
        // full-width one.
        QTest::newRow("kanji") << QStringLiteral("山田太郎　髙橋");
        QTest::newRow("ascii with quotes") << QStringLiteral("say \"hi\", it's");
    }

    void windows31jRoundTrip()
    {
        QFETCH(QString, text);
        TestDatabase db;
        auto c = db.connection();
        c->execute(
            QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_BIKOU) VALUES (1, 'A', :B)"),
            {{QStringLiteral("B"), text}});
        QCOMPARE(c->query(QStringLiteral("SELECT SYAIN_BIKOU FROM T_SYAIN"))
                     .firstValue(QStringLiteral("SYAIN_BIKOU"))
                     .toString(),
                 text);
        // The bytes in the column are Windows-31J: ① is 0x87 0x40.
        if (text.startsWith(QChar(0x2460))) {
            // OCTET_LENGTH counts stored bytes: three circled digits at two bytes each give 6,
            // where UTF-8 would give 9. A round trip alone could not tell the two apart.
            const int octets = c->query(QStringLiteral("SELECT OCTET_LENGTH(SYAIN_BIKOU) AS N FROM T_SYAIN"))
                                   .firstValue(QStringLiteral("N"))
                                   .toInt();
            QCOMPARE(octets, 6);
        }
    }

    void columnsLimitBytesNotCharacters()
    {
        TestDatabase db;
        auto c = db.connection();
        // Each 山 takes two bytes in Windows-31J, so 100 of them fill the 200-byte column exactly
        // and one more makes 202.
        const QString hundred(100, QChar(0x5c71)); // 山
        c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, 'A', :N)"),
                   {{QStringLiteral("N"), hundred}});
        try {
            c->execute(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = :N"),
                       {{QStringLiteral("N"), hundred + QChar(0x5c71)}});
            QFAIL("a 202-byte name was accepted");
        } catch (const FbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("truncation")), qPrintable(e.message()));
        }
        // The refused update must leave the earlier name whole, neither cut to length nor emptied.
        QCOMPARE(db.query(QStringLiteral("SELECT SYAIN_NAME FROM T_SYAIN"))
                     .firstValue(QStringLiteral("SYAIN_NAME"))
                     .toString(),
                 hundred);
    }

    void emojiIsRefusedBeforeTheDatabase()
    {
        TestDatabase db;
        auto c = db.connection();
        try {
            c->execute(
                QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, 'A', :N)"),
                {{QStringLiteral("N"), QStringLiteral("山田😀")}});
            QFAIL("an emoji reached the database");
        } catch (const EncodingError &e) {
            // The message must show the character itself and its code point. The empty table
            // afterwards confirms that nothing was inserted for the part of the name that could be
            // encoded.
            QVERIFY(e.message().contains(QStringLiteral("😀")));
            QVERIFY(e.message().contains(QStringLiteral("U+1F600")));
        }
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 0);
    }

    void parametersNeverBecomeSql()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("A"), QStringLiteral("山田"));
        auto c = db.connection();
        const QString hostile = QStringLiteral("' OR ''='"); // fits the 10-byte column
        // Pasted into the SQL, this text would turn the condition into SYAIN_CD = '' OR ''='',
        // which is true for every row. Bound as a value it is just a code that no employee has, so
        // no row comes back.
        const FbResult r = c->query(QStringLiteral("SELECT * FROM T_SYAIN WHERE SYAIN_CD = :CD"),
                                    {{QStringLiteral("CD"), hostile}});
        QCOMPARE(r.rows.size(), 0);
        // A text compared with an integer column is converted by the server.
        QCOMPARE(c->query(QStringLiteral("SELECT * FROM T_SYAIN WHERE SYAIN_ID = :ID"),
                          {{QStringLiteral("ID"), QStringLiteral("1")}})
                     .rows.size(),
                 1);
        // A name used twice gets the value in both places; a colon inside quotes is text.
        const FbResult twice = c->query(
            QStringLiteral(
                "SELECT ':NOT_A_PARAM' AS T FROM T_SYAIN WHERE SYAIN_ID = :ID OR SYAIN_ID = :ID + 1"),
            {{QStringLiteral("ID"), 0}});
        // With ID 0 the first comparison finds nobody and the second looks for 0 + 1 = 1, so the
        // single row shows that the second place received the value too.
        QCOMPARE(twice.rows.size(), 1);
        // A literal is a CHAR, padded to its bytes.
        QCOMPARE(twice.firstValue(QStringLiteral("T")).toString().trimmed(), QStringLiteral(":NOT_A_PARAM"));
    }

    // A block's inputs are parameters; the same ":NAME" in its body is the block's variable.
    void blockInputsAreParameters()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("A"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("B"), QStringLiteral("佐藤"));
        auto c = db.connection();
        // Only :ID and :TEXT in the header are to be bound, while :WANTED, :NAME and the :TEXT in
        // the body must reach the server as block variables. WANTED is 2, which leaves out
        // employee 1.
        const FbResult r =
            c->query(QStringLiteral("EXECUTE BLOCK (WANTED INTEGER = :ID, TEXT VARCHAR(20) = :TEXT) "
                                    "RETURNS (NAME VARCHAR(40), ECHO VARCHAR(20)) AS "
                                    "BEGIN "
                                    "  FOR SELECT SYAIN_NAME FROM T_SYAIN WHERE SYAIN_ID >= :WANTED "
                                    "      ORDER BY SYAIN_ID INTO :NAME DO BEGIN "
                                    "    ECHO = ':NOT_A_PARAM' || :TEXT; "
                                    "    SUSPEND; "
                                    "  END "
                                    "END"),
                     {{QStringLiteral("ID"), 2}, {QStringLiteral("TEXT"), QStringLiteral("漢字")}});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.firstValue(QStringLiteral("NAME")).toString(), QStringLiteral("佐藤"));
        QCOMPARE(r.firstValue(QStringLiteral("ECHO")).toString(), QStringLiteral(":NOT_A_PARAM漢字"));
    }

    // Reads share one read-only transaction that lasts: each still sees what other
    // attachments committed before it, and none holds back the oldest active transaction.
    void readsSeeEveryCommitAndHoldNothingBack()
    {
        TestDatabase db;
        auto reader = db.connection();
        auto writer = db.connection();
        const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM T_SYAIN");
        QCOMPARE(reader->query(count).firstValue(QStringLiteral("N")).toInt(), 0);
        const QString oldestActive =
            QStringLiteral("SELECT MON$OLDEST_ACTIVE AS OAT, MON$NEXT_TRANSACTION AS NT "
                           "FROM MON$DATABASE");
        // The next transaction number serves as a mark. If the reader's lasting transaction
        // counted as active, the oldest active number could not climb past this mark however many
        // writes follow.
        const qint64 before = reader->query(oldestActive).firstValue(QStringLiteral("NT")).toLongLong();
        for (int id = 1; id <= 3; ++id) {
            writer->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD) VALUES (:ID, :CD)"),
                            {{QStringLiteral("ID"), id}, {QStringLiteral("CD"), QString::number(id)}});
            QCOMPARE(reader->query(count).firstValue(QStringLiteral("N")).toInt(), id);
        }
        // Firebird's monitoring tables keep one snapshot for a whole transaction, so the reader
        // could get its earlier figures again; the writer asks for the first time here.
        const FbResult after = writer->query(oldestActive);
        QVERIFY2(after.firstValue(QStringLiteral("OAT")).toLongLong() > before,
                 qPrintable(QStringLiteral("oldest active %1, next before the writes %2")
                                .arg(after.firstValue(QStringLiteral("OAT")).toLongLong())
                                .arg(before)));
    }

    void valuesKeepTheirTypes()
    {
        TestDatabase db;
        auto c = db.connection();
        const QDateTime in = DateTimes::make(QDate(2021, 3, 5), QTime(8, 15));
        c->execute(
            QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, KYUKEI_TIME) "
                           "VALUES (7, 1, :D, :I, :K)"),
            {{QStringLiteral("D"), QDate(2021, 3, 5)},
             {QStringLiteral("I"), in},
             {QStringLiteral("K"), 0.1667}});
        const FbResult r = c->query(QStringLiteral("SELECT * FROM T_CLOCKLOG"));
        QCOMPARE(r.firstValue(QStringLiteral("CARD_ID")).toInt(), 7);
        QCOMPARE(r.firstValue(QStringLiteral("CARD_DATE")).toDateTime(), DateTimes::make(QDate(2021, 3, 5)));
        QCOMPARE(r.firstValue(QStringLiteral("IN_TIME")).toDateTime(), in);
        // QCOMPARE on doubles allows a tiny relative difference, so this does not demand the same
        // bits.
        QCOMPARE(r.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.1667);
        // OUT_TIME was left out of the insert and must come back as null, not as a zero time.
        QVERIFY(r.firstValue(QStringLiteral("OUT_TIME")).isNull());
        QCOMPARE(r.columns.at(r.columnIndex(QStringLiteral("BIKOU"))).byteSize, 200);
    }

    void affectedRows()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("A"), QStringLiteral("a"));
        auto c = db.connection();
        QCOMPARE(c->execute(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = 'b' WHERE SYAIN_ID = 1")),
                 quint64(1));
        // No employee has number 2: an update that matches nothing returns 0 and is not an error.
        QCOMPARE(c->execute(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = 'b' WHERE SYAIN_ID = 2")),
                 quint64(0));
    }

    void scopedTransactionRollsBackUnlessCommitted()
    {
        TestDatabase db;
        auto c = db.connection();
        {
            FbTransaction t(*c);
            QVERIFY(c->inTransaction());
            // Leaving the block without a commit destroys t, which undoes this insert.
            c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD) VALUES (1, 'A')"));
        }
        QVERIFY(!c->inTransaction());
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 0);
        {
            FbTransaction t(*c);
            c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD) VALUES (1, 'A')"));
            // A second start while one transaction runs is refused and must not disturb the
            // running one: the commit after it still stores the row.
            QVERIFY_THROWS_EXCEPTION(FbError, c->startTransaction());
            t.commit();
        }
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 1);
    }

    void errorsCarryFirebirdsText()
    {
        TestDatabase db;
        auto c = db.connection();
        try {
            c->query(QStringLiteral("SELECT NO_SUCH_COLUMN FROM T_KAISYA"));
            QFAIL("no error");
        } catch (const FbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NO_SUCH_COLUMN")), qPrintable(e.message()));
        }
        FbConnection missing(QStringLiteral("X"));
        missing.setAccount(TestDatabase::account());
        missing.setDatabase(db.folder() + QStringLiteral("/missing/NONE.FDB"));
        QVERIFY_THROWS_EXCEPTION(FbError, missing.connect());
        QVERIFY(!missing.isConnected());
        // Never opened: data access does not try to connect by itself.
        QVERIFY_THROWS_EXCEPTION(FbError, missing.query(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
    }

    void reopensAfterBeingClosed()
    {
        TestDatabase db;
        auto c = db.connection();
        const QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM T_KAISYA");
        // Prepared, and its reading transaction open, on the attachment about to be closed.
        QCOMPARE(c->query(sql).firstValue(QStringLiteral("N")).toInt(), 1);
        // Unlike a connection that was never opened, one that was open and then closed connects
        // again on its next query. A statement prepared on the old attachment is of no use on the
        // new one, so the same SQL has to be prepared anew.
        c->disconnect();
        QVERIFY(!c->isConnected());
        QCOMPARE(c->query(sql).firstValue(QStringLiteral("N")).toInt(), 1);
        QVERIFY(c->isConnected());
        db.exec(QStringLiteral("DELETE FROM T_KAISYA"));
        // Zero after the delete shows that the reopened connection reads current data.
        QCOMPARE(c->query(sql).firstValue(QStringLiteral("N")).toInt(), 0);
    }

    // A signal that cut a sleep or a poll of this thread short (SIGTERM at logout, SIGCHLD of
    // the backup tool started at exit) leaves errno at EINTR; closing the database must still
    // end. In a process of its own, which the test can give up on if it does not.
    void closesAfterAnInterruptedCall()
    {
        TestDatabase db;
        QProcess probe;
        // With both channels merged, the probe's error output also ends up in the message of the
        // last check.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(CLOCKLOG_DETACH_PROBE), {db.attendancePath()});
        QVERIFY(probe.waitForStarted());
        const bool ended = probe.waitForFinished(30000);
        if (!ended) {
            // A stuck probe is killed and waited for before the check below leaves the function,
            // so no process stays attached to the database file.
            probe.kill();
            probe.waitForFinished();
        }
        QVERIFY2(ended, "closing the database did not end");
        const QByteArray output = probe.readAll();
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(output.contains("closed"), output.constData());
    }

    void serverInformation()
    {
        TestDatabase db;
        auto c = db.connection();
        const FbConnection::ServerInfo info = c->serverInfo();
        QVERIFY2(info.version.contains(QStringLiteral("Firebird")), qPrintable(info.version));
        QCOMPARE(info.odsMajor, 12);
        QCOMPARE(c->attachedUsers().size(), 1);
        auto other = db.connection();
        // The list includes the asking connection itself, hence 1 before and 2 once other is
        // attached.
        QCOMPARE(c->attachedUsers().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_FbConnection)
#include "tst_fbconnection.moc"
