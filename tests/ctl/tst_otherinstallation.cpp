/*
 * Runs the command-line program against a database freshly built in the oldest contract schema,
 * then looks into the same file over a separate connection. Before each test the file is deleted
 * and rebuilt with three employees, so the first command a test runs is the one that meets the old
 * layout. Results are judged from two sides: exit code and output of the command, and rows read
 * directly with SQL. The tests cover a full round of commands, an insert refused by a trigger, and
 * several processes filling one month together.
 */
#include "contractschema.h"
#include "cp932.h"
#include "ctlrun.h"
#include "fbconnection.h"
#include "payperiod.h"
#include "schema.h"
#include "testdatabase.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// The first start of clocklogctl on a database another installation made years ago: nothing
// of ClockLog's own is there (no sequence, no index, no history), the closing day and the
// retirement flag are fixed-length texts, the card keys come from a generator of its own far
// above 1, and the columns of later versions are missing. The upgrade must bring it up to
// date and every command must then work on it.
class tst_OtherInstallation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("DATA.FDB")); }
    QStringList db() const { return {QStringLiteral("--db"), path()}; }

    // Opens a new connection on each call and hands it to the caller, who holds it for as long as
    // the unique_ptr lives. It bypasses the command-line program, so a check sees what is stored
    // and not what a command reports.
    std::unique_ptr<FbConnection> connect() const
    {
        auto c = std::make_unique<FbConnection>(QStringLiteral("CHECK"));
        c->setDatabase(path());
        c->setAccount(TestDatabase::account());
        c->connect();
        return c;
    }

    // A file that cannot be opened gives an empty array, so the contains and startsWith checks
    // below fail on it instead of needing a test of their own.
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One card a day for the employee over the period, none twice, none outside it.
    static void verifyOneCardPerDay(FbConnection &c, int syainId, const QDate &first, const QDate &last)
    {
        // Grouping leaves one row per distinct date. As many rows as the period has days, with the
        // first and last dates at its ends, leave no room for a gap or a stray day.
        const FbResult days = c.query(QStringLiteral("SELECT CARD_DATE, COUNT(*) AS N FROM T_CLOCKLOG WHERE "
                                                     "SYAIN_ID = :S GROUP BY CARD_DATE ORDER BY CARD_DATE"),
                                      {{QStringLiteral("S"), syainId}});
        // Both ends count: 1 to 28 February 2019 is 27 days apart, so 28 rows are expected. A
        // failed comparison returns from this helper, which keeps first() and last() below from
        // being called on an empty result.
        QCOMPARE(days.rows.size(), int(first.daysTo(last)) + 1);
        for (const QVector<QVariant> &day : days.rows)
            QCOMPARE(day.at(1).toInt(), 1);
        QCOMPARE(days.rows.first().at(0).toDateTime().date(), first);
        QCOMPARE(days.rows.last().at(0).toDateTime().date(), last);
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        // All tests share one path, so the database upgraded by the previous test has to go. On
        // the first run there is nothing to remove, and the result is ignored.
        QFile::remove(path());
        ContractSchema::create(path(), TestDatabase::account(), ContractSchema::Version::First);
        auto c = connect();
        // The flag is a variant so that it can be left empty for active employees and carry a text
        // for the retired one.
        const auto add = [&c](int id, const QString &code, const QString &name, const QVariant &flag) {
            c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, TAISYOKU_FLG) "
                                      "VALUES (:ID, :CD, :NAME, :FLG)"),
                       {{QStringLiteral("ID"), id},
                        {QStringLiteral("CD"), code},
                        {QStringLiteral("NAME"), name},
                        {QStringLiteral("FLG"), flag}});
        };
        add(11, QStringLiteral("0001"), QStringLiteral("山田 太郎"), {});
        add(12, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {});
        // The text flag must keep this employee out of the list of employees, which is expected to
        // hold only 0001 and 0002.
        add(13, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), QStringLiteral("退職"));
        c->execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        // Must equal the password just stored in T_KAISYA. Processes started from here with
        // QProcess inherit it through the environment.
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
    }

    void upgradedAndUsedByEveryCommand()
    {
        // This has to be the first access by a command: the checks in the block below look for
        // what it left in the schema.
        const Run employees = ctl(db() + QStringList{QStringLiteral("employees")});
        QCOMPARE(employees.code, 0);
        QCOMPARE(employees.out, QStringLiteral("0001\t山田 太郎\n0002\t佐藤 花子\n"));

        {
            // The upgrade ran: the display mode of hours and minutes, the remark, the history.
            auto c = connect();
            QCOMPARE(c->query(QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA"))
                         .firstValue(QStringLiteral("HYOJI_MODE"))
                         .toInt(),
                     60);
            // Only the column's existence matters here, so the rows are not looked at.
            c->query(QStringLiteral("SELECT BIKOU FROM T_CLOCKLOG WHERE CARD_ID IS NULL"));
            // RDB$RELATIONS is Firebird's own list of tables, so the count is 1 when the history
            // table exists and 0 when it does not, without touching the table itself.
            QCOMPARE(c->query(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS "
                                             "WHERE RDB$RELATION_NAME = 'T_CLOCKLOG_RIREKI'"))
                         .firstValue(QStringLiteral("N"))
                         .toInt(),
                     1);
        }

        const Run in = ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                              QStringLiteral("0001"), QStringLiteral("--remark"),
                                              QStringLiteral("直行")});
        QVERIFY2(in.code == 0, qPrintable(in.err));
        // The break is given here and the remark at the punch-in, so both are found later in one
        // row only if the second command updates the card of the first.
        const Run out =
            ctl(db() + QStringList{QStringLiteral("punch-out"), QStringLiteral("--code"),
                                   QStringLiteral("0001"), QStringLiteral("--break"), QStringLiteral("1")});
        QVERIFY2(out.code == 0, qPrintable(out.err));

        // The punch clock's day decides the period; the sheet filled it with the database's own
        // keys, one card a day.
        const QDate today = QDate::currentDate();
        const QDate first = PayPeriod::CALC_START_DATE(today.year(), today.month(), QStringLiteral("末日"));
        const QDate last = PayPeriod::CALC_END_DATE(today.year(), today.month(), QStringLiteral("末日"));
        auto c = connect();
        if (!(first <= today && today <= last))
            QSKIP("the day changed while the test ran");
        verifyOneCardPerDay(*c, 11, first, last);
        // The smallest key is enough: a single card numbered from 1 upwards would pull it below
        // the first key of the installation's generator.
        const FbResult keys = c->query(QStringLiteral("SELECT MIN(CARD_ID) AS LO FROM T_CLOCKLOG"));
        QVERIFY(keys.firstValue(QStringLiteral("LO")).toInt() >= ContractSchema::FirstCardKey);
        // The other days of the period were filled without a punch and have no IN_TIME, so exactly
        // one row may remain.
        const FbResult punched =
            c->query(QStringLiteral("SELECT IN_TIME, OUT_TIME, KYUKEI_TIME, BIKOU FROM T_CLOCKLOG WHERE "
                                    "SYAIN_ID = 11 AND IN_TIME IS NOT NULL"));
        QCOMPARE(punched.rows.size(), 1);
        QVERIFY(!punched.firstValue(QStringLiteral("OUT_TIME")).isNull());
        QCOMPARE(punched.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        QCOMPARE(punched.firstValue(QStringLiteral("BIKOU")).toString(), QStringLiteral("直行"));

        // Both exports of the month.
        const QString month = today.toString(QStringLiteral("yyyy-MM"));
        const QString text = m_dir.filePath(QStringLiteral("cards.txt"));
        const Run cards =
            ctl(db() + QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"), month,
                                   QStringLiteral("--all"), QStringLiteral("--out"), text});
        QVERIFY2(cards.code == 0, qPrintable(cards.err));
        // The export is compared as raw bytes, so the remark has to be encoded in CP932 before it
        // is searched for.
        QVERIFY(contents(text).contains(Cp932::encode(QStringLiteral("直行"))));
        const QString book = m_dir.filePath(QStringLiteral("cards.xls"));
        const Run xls = ctl(db() + QStringList{QStringLiteral("export-xls"), QStringLiteral("--month"), month,
                                               QStringLiteral("--code"), QStringLiteral("0002"),
                                               QStringLiteral("--out"), book});
        QVERIFY2(xls.code == 0, qPrintable(xls.err));
        QVERIFY(contents(book).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        // Employee 12 never punched and init adds no cards, so these days were all created by the
        // commands themselves.
        verifyOneCardPerDay(*c, 12, first, last);

        // The history the upgrade added records the punches.
        const Run history = ctl(db() + QStringList{QStringLiteral("history"), QStringLiteral("--month"),
                                                   month, QStringLiteral("--code"), QStringLiteral("0001")});
        QVERIFY2(history.code == 0, qPrintable(history.err));
        QVERIFY2(history.out.contains(QStringLiteral("直行")), qPrintable(history.out));

        // A retired employee, flagged in a fixed-length column, is refused as retired.
        const Run retired = ctl(
            db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), QStringLiteral("0003")});
        QCOMPARE(retired.code, int(ClockLogCtl::NotFound));
    }

    void aRefusedFillIsToldAsItsReason()
    {
        // The installation's database refuses new cards (its own rule): the punch says why,
        // not that another user changed the data.
        QVERIFY(ctl(db() + QStringList{QStringLiteral("employees")}).code == 0);
        {
            auto c = connect();
            // The exception has to be created first, since the trigger refers to it by name.
            c->execute(QStringLiteral("CREATE EXCEPTION E_CLOSED 'cards are closed here'"));
            c->execute(QStringLiteral("CREATE TRIGGER T_CLOSED FOR T_CLOCKLOG BEFORE INSERT AS "
                                      "BEGIN EXCEPTION E_CLOSED; END"));
        }
        const Run in = ctl(
            db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), QStringLiteral("0001")});
        QCOMPARE(in.code, int(ClockLogCtl::DatabaseError));
        QVERIFY2(in.err.contains(QStringLiteral("cards are closed here")), qPrintable(in.err));
        // This is the text for a conflict with another user, which would hide the database's own
        // reason.
        QVERIFY2(!in.err.contains(QStringLiteral("登録が競合しました")), qPrintable(in.err));
    }

    void newMonthOpenedBySeveralProcessesAtOnce()
    {
        // Upgrades the database beforehand, so the processes below compete only over filling the
        // month and not over changing the schema.
        QVERIFY(ctl(db() + QStringList{QStringLiteral("employees")}).code == 0);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 4; ++i) {
            auto process = std::make_unique<QProcess>();
            // Puts error output into the same channel, so readAll in the failure message below
            // shows it too.
            process->setProcessChannelMode(QProcess::MergedChannels);
            // start does not wait for the process to end, so the four runs can overlap. Each has
            // its own output file, run0.xls to run3.xls, which leaves the database as the only
            // thing they share.
            process->start(QStringLiteral(CLOCKLOG_CTL),
                           db() + QStringList{QStringLiteral("export-xls"), QStringLiteral("--month"),
                                              QStringLiteral("2019-02"), QStringLiteral("--code"),
                                              QStringLiteral("0002"), QStringLiteral("--out"),
                                              m_dir.filePath(QStringLiteral("run%1.xls").arg(i))});
            runs.push_back(std::move(process));
        }
        for (auto &process : runs) {
            // Each process gets up to two minutes. If a check fails here, the vector is destroyed
            // and QProcess kills those still running.
            QVERIFY(process->waitForFinished(120000));
            QVERIFY2(process->exitCode() == 0, process->readAll().constData());
        }
        auto c = connect();
        // Four runs must leave the same 28 cards as one: a doubled day would show as a count of 2,
        // a lost one as a missing row.
        verifyOneCardPerDay(*c, 12, QDate(2019, 2, 1), QDate(2019, 2, 28));
    }
};

QTEST_GUILESS_MAIN(tst_OtherInstallation)
#include "tst_otherinstallation.moc"
