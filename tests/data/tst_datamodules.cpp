/*
 * Checks the data modules against a real test database: new keys, employee deletion, the postal
 * dictionary, server time and version, and the cached company and employee records. Every test has
 * its own TestDatabase, whose open() returns a DM_db_m that works on the database and a
 * DM_db_lookup that answers from caches. Rows changed through db bypass the modules, so a cached
 * value stays old until it is read again. Saves applied through the record sets of DM_db_m make
 * the lookup re-read at once, and several tests rest on that difference.
 */
#include "adminpasswordhash.h"
#include "clocklogerror.h"
#include "datetimes.h"
#include "fbtransaction.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QtTest>

#include <set>

class tst_DataModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // Two connections draw keys in turn, 100 in all, into one set; insert() gives false in second
    // as soon as either one repeats a key.
    void cardKeysAreUniqueAcrossConnections()
    {
        TestDatabase db;
        auto a = db.open();
        auto b = db.open();
        std::set<int> keys;
        for (int i = 0; i < 50; ++i) {
            QVERIFY(keys.insert(a->DM_db_m.STR_GET_CARD_ID()).second);
            QVERIFY(keys.insert(b->DM_db_m.STR_GET_CARD_ID()).second);
        }
    }

    // An empty T_SYAIN gives no value, not 0. Key 4 is stored before key 2, so the answer has to
    // be the maximum and not the latest row.
    void largestEmployeeKey()
    {
        TestDatabase db;
        auto modules = db.open();
        QVERIFY(!modules->DM_db_m.STR_GET_SYAIN_ID().has_value());
        db.addEmployee(4, QStringLiteral("0004"), QStringLiteral("a"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("b"));
        QCOMPARE(modules->DM_db_m.STR_GET_SYAIN_ID().value(), 4);
    }

    void deleteEmployee_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("id");
        QTest::newRow("with cards") << 3 << QStringLiteral("1");
        QTest::newRow("without cards") << 0 << QStringLiteral("1");
        QTest::newRow("unknown key") << 2 << QStringLiteral("99");
    }

    // Deleting takes the employee's cards along and leaves those of employee 2 alone. An unknown
    // key such as 99 also returns true and signals a re-read while nothing is deleted, so true
    // does not mean that a row was removed.
    void deleteEmployee()
    {
        QFETCH(int, cards);
        QFETCH(QString, id);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        for (int i = 0; i < cards; ++i)
            db.addCard(1, QDate(2021, 3, 1 + i));
        db.addCard(2, QDate(2021, 3, 1));
        auto modules = db.open();
        QSignalSpy cacheReloaded(&modules->DM_db_lookup, &TDM_db_lookup::employeesChanged);
        QVERIFY(modules->DM_db_m.SYAIN_DELETE(id));
        const bool known = id == QStringLiteral("1");
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), known ? 1 : 2);
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")), known ? 0 : cards);
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2")), 1);
        QVERIFY(cacheReloaded.count() >= 1);
        QCOMPARE(modules->DM_db_lookup.syainIdByCode(QStringLiteral("0001")).has_value(), !known);
    }

    // The trigger refuses the employee after the cards were deleted in the same transaction, so
    // the one card still there shows the rollback. The transaction must be closed too, because a
    // deletion is refused while one is open on the connection.
    void deleteEmployeeIsAllOrNothing()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addCard(1, QDate(2021, 3, 1));
        // The second delete fails: the first one must not stay.
        db.exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'kept'"));
        db.exec(QStringLiteral(
            "CREATE TRIGGER T_SYAIN_KEEP FOR T_SYAIN BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
        auto modules = db.open();
        QVERIFY(!modules->DM_db_m.SYAIN_DELETE(QStringLiteral("1")));
        QCOMPARE(db.count(QStringLiteral("T_CLOCKLOG")), 1);
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 1);
        QVERIFY(!modules->DM_db_m.SQLC_DB.inTransaction());
    }

    void deleteEmployeeRefusedDuringAnotherTransaction()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        {
            // Runs on the same connection until the closing brace. The deletion must refuse here,
            // since inside a foreign transaction its two deletes would depend on that one's commit
            // or rollback.
            FbTransaction other(modules->DM_db_m.SQLC_DB);
            QVERIFY(!modules->DM_db_m.SYAIN_DELETE(QStringLiteral("1")));
        }
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 1);
    }

    void addressLookupInThePostalDictionary()
    {
        TestDatabase db;
        auto modules = db.open();
        TDM_db_m &m = modules->DM_db_m;
        QVERIFY(m.connectPostalDictionary(db.postalPath()));
        QVERIFY(m.postalDictionaryProblem().isEmpty());
        m.SQLC_ZIP.execute(QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                          "VALUES ('100-0001', '東京都', '千代田区', '千代田')"));
        // Stored with a hyphen, the code must be found typed with or without it. A code that is
        // not in the dictionary gives an empty list, not an error.
        for (const QString &typed : {QStringLiteral("100-0001"), QStringLiteral("1000001")}) {
            const QList<TDM_db_m::PostalAddress> found = m.ZIP_LOOKUP(typed);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().todouhuken, QStringLiteral("東京都"));
            QCOMPARE(found.first().tyouiki, QStringLiteral("千代田"));
        }
        QVERIFY(m.ZIP_LOOKUP(QStringLiteral("9999999")).isEmpty());

        // A file that is no database: the problem is kept, the lookup says so, nothing throws.
        const QString garbage = db.folder() + QStringLiteral("/GARBAGE.FDB");
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(32768, '\x5a'));
        file.close();
        // The failed switch does not fall back to the dictionary connected before: SQLC_ZIP ends
        // up closed and the kept problem starts with the path. A lookup now throws ClockLogError,
        // which a caller can tell from the empty list of an unknown code.
        QVERIFY(!m.connectPostalDictionary(garbage));
        QVERIFY(!m.SQLC_ZIP.isConnected());
        QVERIFY(m.postalDictionaryProblem().startsWith(garbage));
        QVERIFY_THROWS_EXCEPTION(ClockLogError, m.ZIP_LOOKUP(QStringLiteral("1000001")));
        // The attendance connection is untouched.
        QVERIFY(m.SQLC_DB.isConnected());
    }

    void serverTimeRightAfterTheAttachComesFromItsSample()
    {
        TestDatabase db;
        auto modules = db.open();
        TDM_db_m &dm = modules->DM_db_m;
        QVERIFY(dm.SQLC_DB.clockSample().has_value());
        // Counts the statements on this attachment whose text contains AS JIKAN, which shows
        // whether the time was asked of the server. The search text is joined from two pieces so
        // that the counting query, itself listed in MON$STATEMENTS, does not match. Reconnecting
        // gives a new attachment and the count starts from 0.
        const auto timeStatements = [&dm] {
            return dm.SQLC_DB
                .query(QStringLiteral("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                      "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING ('AS ' || 'JIKAN')"))
                .firstValue(QStringLiteral("N"))
                .toInt();
        };
        // The window's clock asks the server each time: that is how it notices one that stopped.
        dm.GET_SERVER_TIME();
        QCOMPARE(timeStatements(), 1);
        dm.SQLC_DB.disconnect();
        dm.SQLC_DB.connect();
        dm.setServerTimeFromSample(true);
        const std::optional<FbConnection::ClockSample> sample = dm.SQLC_DB.clockSample();
        QVERIFY(sample.has_value());
        // The result may not lie before the sample taken at the attach; ten seconds above it leave
        // room for the time passed since.
        const QDateTime server = dm.GET_SERVER_TIME();
        QVERIFY(server >= DateTimes::toWallClock(sample->server));
        QVERIFY(server <= DateTimes::toWallClock(sample->server).addSecs(10));
        // A command's question asked the server nothing: the time statement was never prepared
        // on this attachment.
        QCOMPARE(timeStatements(), 0);
        // Without a sample, the server is asked.
        dm.SQLC_DB.disconnect();
        // Set before connect(), because the sample is taken during the attach.
        // setServerTimeFromSample is still on, so the one statement counted below shows that a
        // missing sample leads back to the server.
        dm.SQLC_DB.setSamplesServerClock(false);
        dm.SQLC_DB.connect();
        QVERIFY(!dm.SQLC_DB.clockSample().has_value());
        const QDateTime asked = dm.GET_SERVER_TIME();
        QVERIFY(asked >= server);
        QCOMPARE(timeStatements(), 1);
    }

    void serverTimeFallsBackToThePc()
    {
        TestDatabase db;
        auto modules = db.open();
        const QDateTime before = DateTimes::nowLocal().addSecs(-5);
        const QDateTime server = modules->DM_db_m.GET_SERVER_TIME();
        QVERIFY(server >= before && server <= DateTimes::nowLocal().addSecs(5));

        // A second module set whose database path leads nowhere. The call must not throw or return
        // an invalid time but answer with this PC's clock.
        DataModules unconnected(TestDatabase::account());
        unconnected.DM_db_m.SQLC_DB.setDatabase(QStringLiteral("127.0.0.1:/nowhere/DATA.FDB"));
        const QDateTime pc = unconnected.DM_db_m.GET_SERVER_TIME();
        QVERIFY(pc >= before && pc <= DateTimes::nowLocal().addSecs(5));
    }

    void firebirdVersion()
    {
        TestDatabase db;
        auto modules = db.open();
        const auto version = modules->DM_db_m.GET_FIREBIRD_VERSION();
        QVERIFY2(version.serverVersion.contains(QStringLiteral("Firebird 3.0")),
                 qPrintable(version.serverVersion));
        QCOMPARE(version.odsVersion, QStringLiteral("12.0"));
        // Asked of the program's own attachment: no other was made for it.
        QCOMPARE(modules->DM_db_m.SQLC_DB.attachedUsers().size(), 1);
        // Without one, an attachment of its own answers and is gone again.
        modules->DM_db_m.SQLC_DB.disconnect();
        // The version can be asked without a connection, and asking must not leave the program's
        // own connection open as a side effect.
        QCOMPARE(modules->DM_db_m.GET_FIREBIRD_VERSION().odsVersion, QStringLiteral("12.0"));
        QVERIFY(!modules->DM_db_m.SQLC_DB.isConnected());
    }

    void cachesOpenWithoutTheEventLoop()
    {
        // clocklogctl opens the caches for every command: no pause there, and nothing of the
        // event loop runs inside (a call queued before is still waiting afterwards).
        TestDatabase db;
        auto modules = db.open();
        bool delivered = false;
        // A queued call runs only when posted events are processed, so the flag still being false
        // after Master_Open shows that none were. The later sendPostedEvents proves that the call
        // really was waiting; otherwise the first check would mean nothing.
        QMetaObject::invokeMethod(
            this, [&] { delivered = true; }, Qt::QueuedConnection);
        QVERIFY(modules->DM_db_lookup.Master_Open());
        QVERIFY(!delivered);
        QVERIFY(modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
        QVERIFY(modules->DM_db_lookup.CDS_T_SYAIN.isOpen());
        QCoreApplication::sendPostedEvents();
        QVERIFY(delivered);
    }

    void companyCacheReadsTheFirstRow()
    {
        TestDatabase db;
        auto modules = db.open();
        TDM_db_lookup &lookup = modules->DM_db_lookup;
        QCOMPARE(lookup.shimebi(), QStringLiteral("末日"));
        QCOMPARE(lookup.cutTime(), 0);
        QCOMPARE(lookup.hyojiMode(), 60);
        QCOMPARE(lookup.kyukeiTime1().value(), 1.0);
        QCOMPARE(lookup.kyukeiTime2().value(), 0.75);
        QVERIFY(!lookup.overwriteAllowed());
        QCOMPARE(lookup.kanriPassword(), QString());
        // Another PC's change shows only after a re-read.
        db.exec(QStringLiteral("UPDATE T_KAISYA SET CUT_TIME = 15, OVERWRITE_FLG = '○'"));
        QCOMPARE(lookup.cutTime(), 0);
        lookup.reloadCompany();
        QCOMPARE(lookup.cutTime(), 15);
        QVERIFY(lookup.overwriteAllowed());
        // This PC's own save re-reads at once.
        RecordSet &company = modules->DM_db_m.CDS_KAISYA;
        company.open();
        company.edit();
        company.setValue(QStringLiteral("SHIMEBI"), QStringLiteral("20"));
        QCOMPARE(company.apply(), 0);
        // No reloadCompany() was needed: applying CDS_KAISYA makes the lookup re-read by itself,
        // unlike the update through db above.
        QCOMPARE(lookup.shimebi(), QStringLiteral("20"));
    }

    // A command (clocklogctl) reads the company record and asks for the employees it names,
    // and finds what the caches would hold.
    void aCommandAsksForTheEmployeesItNames()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"), {}, true);
        // Another installation may hold a code twice: the first by key, as the list finds it.
        db.addEmployee(5, QStringLiteral("0003"), QStringLiteral("後"));
        // Key 4 is stored after key 5 and still has to win the shared code 0003, so the choice
        // goes by SYAIN_ID and not by the order of insertion.
        db.addEmployee(4, QStringLiteral("0003"), QStringLiteral("先"));
        db.exec(QStringLiteral("UPDATE T_KAISYA SET CUT_TIME = 15, SHIMEBI = '20', KYUKEI_TIME1 = 0.5"));
        auto modules = db.open();
        TDM_db_lookup &lookup = modules->DM_db_lookup;
        QVERIFY(lookup.openForCommand());
        // openForCommand reads the company record only. The employee list stays closed, so the
        // answers in the first check come from single questions to the database.
        QVERIFY(!lookup.CDS_T_SYAIN.isOpen());
        QCOMPARE(lookup.cutTime(), 15);
        QCOMPARE(lookup.shimebi(), QStringLiteral("20"));
        QCOMPARE(lookup.kyukeiTime1().value(), 0.5);
        QCOMPARE(lookup.hyojiMode(), 60);

        struct Expected
        {
            QString code;
            int syainId; // 0: none
            QString name;
            bool retired;
        };
        const QList<Expected> expected{{QStringLiteral("0001"), 1, QStringLiteral("山田 太郎"), false},
                                       {QStringLiteral("0002"), 2, QStringLiteral("佐藤"), true},
                                       {QStringLiteral("0003"), 4, QStringLiteral("先"), false},
                                       {QStringLiteral("9999"), 0, {}, false}};
        // Runs the same expectations against both sources, and the text passed in names the source
        // when a presence check fails. A syainId of 0 means that nobody has the code: employee()
        // and syainIdByCode() must then both be empty, and the other fields are skipped.
        const auto check = [&](const char *how) {
            for (const Expected &e : expected) {
                const std::optional<TDM_db_lookup::Employee> found = lookup.employee(e.code);
                QVERIFY2(found.has_value() == (e.syainId != 0), qPrintable(e.code + QLatin1Char(' ') + how));
                QCOMPARE(lookup.syainIdByCode(e.code),
                         e.syainId ? std::optional<int>(e.syainId) : std::nullopt);
                if (!found)
                    continue;
                QCOMPARE(found->syainId, e.syainId);
                QCOMPARE(found->name, e.name);
                QCOMPARE(found->retired, e.retired);
            }
        };
        check("asked");
        QCOMPARE(lookup.employeeText(1), QStringLiteral("0001. 山田 太郎"));
        // The same from the list the window reads.
        QVERIFY(lookup.Master_Open());
        QVERIFY(lookup.CDS_T_SYAIN.isOpen());
        check("from the list");
    }

    // The first check after openForCommand uses the password read with the company record; a
    // further check asks the database again, which is why 'pw' fails once 'new' is stored. After a
    // digest is written, the plain value in KANRI_PASSWORD no longer matches.
    void aCommandChecksThePasswordReadWithTheCompany()
    {
        TestDatabase db;
        db.exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'pw'"));
        auto modules = db.open();
        TDM_db_lookup &lookup = modules->DM_db_lookup;
        QVERIFY(lookup.openForCommand());
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("pw")));
        // A later check reads the password as stored then.
        db.exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'new'"));
        QVERIFY(!lookup.kanriPasswordMatches(QStringLiteral("pw")));
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("new")));

        // With a digest stored, the digest read with the company record decides.
        AdminPasswordHash::write(modules->DM_db_m.SQLC_DB, QStringLiteral("秘密"));
        QVERIFY(lookup.openForCommand());
        QVERIFY(!lookup.kanriPasswordMatches(QStringLiteral("new")));
        // Opened again so that this check, too, is the first after a company read and uses the
        // digest that came with it.
        QVERIFY(lookup.openForCommand());
        QVERIFY(lookup.kanriPasswordMatches(QStringLiteral("秘密")));
    }

    void aFailedReReadKeepsTheCache_data()
    {
        QTest::addColumn<bool>("company");
        QTest::newRow("company record saved") << true;
        QTest::newRow("employee saved") << false;
    }

    // Separates two outcomes that come close together: the save succeeds, then the re-read of the
    // cache fails. The save must count as done, the failure must be reported on its own, and the
    // old cached values must stay usable. The company row and an employee row go through the same
    // steps.
    void aFailedReReadKeepsTheCache()
    {
        QFETCH(bool, company);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri', CUT_TIME = 15"));
        // The fault: a row saved with the name "boom" can no longer be read, so the re-read
        // that follows the save fails while the save itself went through.
        db.exec(QStringLiteral(
            "ALTER TABLE T_KAISYA ADD UNREADABLE COMPUTED BY (1 / IIF(KAISYA_NAME = 'boom', 0, 1))"));
        // A computed column is evaluated when it is read, so the name boom can be stored, while
        // reading the row divides by zero. With another name the expression is 1 / 1 and does no
        // harm.
        db.exec(QStringLiteral(
            "ALTER TABLE T_SYAIN ADD UNREADABLE COMPUTED BY (1 / IIF(SYAIN_NAME = 'boom', 0, 1))"));
        auto modules = db.open();
        TDM_db_lookup &lookup = modules->DM_db_lookup;
        QSignalSpy failures(&lookup, &TDM_db_lookup::reloadFailed);

        RecordSet &saved = company ? modules->DM_db_m.CDS_KAISYA : modules->DM_db_m.CDS_SYAIN;
        if (!company)
            saved.setParam(QStringLiteral("SYAIN_ID"), 1);
        saved.open();
        saved.edit();
        saved.setValue(company ? QStringLiteral("KAISYA_NAME") : QStringLiteral("SYAIN_NAME"),
                       QStringLiteral("boom"));
        // CUT_TIME goes from 15 to 30 in the same save, so a cache that still answers 15 is known
        // to be the old one.
        if (company)
            saved.setValue(QStringLiteral("CUT_TIME"), 30);
        saved.post();
        // apply() returns 0 although the re-read has failed by then: its result speaks for the
        // save alone.
        QVERIFY2(saved.apply() == 0, qPrintable(saved.lastApplyError()));

        // The save is stored, the failure said, and the cache still answers as before.
        QCOMPARE(failures.count(), 1);
        const QString failure = lookup.reloadFailure();
        // The signal carries the same text that reloadFailure() keeps, so a listener and a later
        // caller get the same message.
        QCOMPARE(failures.first().first().toString(), failure);
        QVERIFY2(failure.startsWith(company ? QStringLiteral("自社情報は登録されましたが")
                                            : QStringLiteral("社員の変更は保存されましたが")),
                 qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("divide by zero"), Qt::CaseInsensitive),
                 qPrintable(failure));
        QVERIFY(lookup.CDS_T_KAISYA.isOpen());
        QVERIFY(lookup.CDS_T_SYAIN.isOpen());
        QCOMPARE(lookup.kanriPassword(), QStringLiteral("kanri"));
        QCOMPARE(lookup.cutTime(), 15);
        QCOMPARE(lookup.syainIdByCode(QStringLiteral("0001")), std::optional<int>(1));
        QCOMPARE(db.query(company ? QStringLiteral("SELECT CUT_TIME AS V FROM T_KAISYA")
                                  : QStringLiteral("SELECT SYAIN_NAME AS V FROM T_SYAIN"))
                     .firstValue(QStringLiteral("V")),
                 company ? QVariant(30) : QVariant(QStringLiteral("boom")));

        // Once the row reads again, the next save's re-read succeeds and clears the failure.
        db.exec(company ? QStringLiteral("UPDATE T_KAISYA SET KAISYA_NAME = 'ok'")
                        : QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = 'ok'"));
        // Opened again because the row was changed through db in the meantime and the record set
        // still holds the name boom; saving from a fresh read edits the row as it is now stored.
        saved.open();
        saved.edit();
        saved.setValue(company ? QStringLiteral("CUT_TIME") : QStringLiteral("SYAIN_BIKOU"),
                       company ? QVariant(45) : QVariant(QStringLiteral("x")));
        saved.post();
        QCOMPARE(saved.apply(), 0);
        QCOMPARE(failures.count(), 1);
        QVERIFY(lookup.reloadFailure().isEmpty());
        // The company save brings 45 into the cache. The employee case never touched CUT_TIME, so
        // 15 is still right there.
        QCOMPARE(lookup.cutTime(), company ? 45 : 15);
    }
};

QTEST_GUILESS_MAIN(tst_DataModules)
#include "tst_datamodules.moc"
