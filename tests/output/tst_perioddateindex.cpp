#include "cardtextexport.h"
#include "datamodules.h"
#include "datetimes.h"
#include "missingclockouts.h"
#include "schema.h"
#include "testdatabase.h"
#include "workingtimereport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <firebird/Interface.h>

#include <memory>

namespace {

const QDate kToday(2027, 1, 10);

// The plan the server makes for the statement, read through the client's own interface:
// the program's data layer neither shows nor needs it.
QString planOf(const QString &location, QString sql)
{
    sql.replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?"));
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    Firebird::IUtil *util = master->getUtilInterface();
    Firebird::IXpbBuilder *dpb = util->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    const DatabaseAccount account = TestDatabase::account();
    dpb->insertString(&status, isc_dpb_user_name, account.user.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_password, account.password.toUtf8().constData());
    Firebird::IAttachment *attachment = nullptr;
    Firebird::ITransaction *transaction = nullptr;
    Firebird::IStatement *statement = nullptr;
    QString plan;
    try {
        attachment =
            master->getDispatcher()->attachDatabase(&status, QFile::encodeName(location).constData(),
                                                    dpb->getBufferLength(&status), dpb->getBuffer(&status));
        transaction = attachment->startTransaction(&status, 0, nullptr);
        const QByteArray text = sql.toUtf8();
        statement = attachment->prepare(&status, transaction, 0, text.constData(), SQL_DIALECT_V6,
                                        Firebird::IStatement::PREPARE_PREFETCH_NONE);
        plan = QString::fromUtf8(statement->getPlan(&status, false)).trimmed();
        statement->free(&status);
        statement = nullptr;
        transaction->commit(&status);
        transaction = nullptr;
        attachment->detach(&status);
        attachment = nullptr;
    } catch (const Firebird::FbException &error) {
        char text[1024];
        util->formatStatus(text, sizeof text, error.getStatus());
        plan = QStringLiteral("failed: ") + QString::fromLocal8Bit(text);
        if (statement)
            statement->release();
        if (transaction)
            transaction->release();
        if (attachment)
            attachment->release();
    }
    dpb->dispose();
    status.dispose();
    return plan;
}

QDateTime at(const QDate &day, int hour)
{
    return DateTimes::make(day, QTime(hour, 0));
}

// The same employees and cards in any database: a month of every employee with cards on
// either side of it, open cards with and without a later arrival, and a retired employee.
void seed(const TestDatabase &db)
{
    db.addEmployee(1, QStringLiteral("00001"), QStringLiteral("山田 太郎"));
    db.addEmployee(2, QStringLiteral("00002"), QStringLiteral("佐藤 花子"));
    db.addEmployee(3, QStringLiteral("00003"), QStringLiteral("鈴木 一郎"), {}, true);
    for (int id = 1; id <= 3; ++id) {
        for (QDate day(2026, 11, 27); day <= QDate(2027, 1, 4); day = day.addDays(3)) {
            const bool open = (id == 1 && day == QDate(2026, 12, 6)) ||
                              (id == 1 && day == QDate(2026, 11, 27)) ||
                              (id == 3 && day == QDate(2026, 12, 9));
            // Employee 2 has not come since the month ended: blank cards only.
            if (id == 2 && day > QDate(2026, 12, 31))
                db.addCard(id, day);
            else
                db.addCard(id, day, at(day, 9), open ? QDateTime() : at(day, 18), 1.0,
                           day.day() % 2 ? QStringLiteral("直行") : QString());
        }
    }
    // Open in the month with no later arrival: overdue by the clock's date.
    db.addCard(2, QDate(2026, 12, 31), at(QDate(2026, 12, 31), 9));
}

// Another installation's database before the upgrade could add the date index (it waits for
// a start that finds no other PC attached).
void dropDateIndex(const TestDatabase &db)
{
    db.exec(QStringLiteral("DROP INDEX ") + QString::fromLatin1(Schema::ClockLogDateIndex));
}

MissingClockOuts::Filter periodOfEveryone()
{
    MissingClockOuts::Filter filter;
    filter.activeOnly = true;
    filter.first = QDate(2026, 12, 1);
    filter.last = QDate(2026, 12, 31);
    return filter;
}

QByteArray exported(const TestDatabase &db, const QString &path)
{
    auto data = db.open();
    CardTextExport::Request request;
    request.scope = CardTextExport::Scope::AllEmployees;
    request.year = 2026;
    request.month = 12;
    if (CardTextExport::write(*data, request, path) != CardTextExport::Outcome::Written)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList missing(const TestDatabase &db)
{
    auto data = db.open();
    QStringList lines;
    for (const MissingClockOuts::Found &card :
         MissingClockOuts::find(data->DM_db_m, periodOfEveryone(), kToday))
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(card.code, card.name, DateTimes::dateText(card.cardDate),
                          card.arrival.toString(Qt::ISODate))
                     .arg(int(card.reason));
    return lines;
}

} // namespace

class TestPeriodDateIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }
    void periodOfEveryoneStartsFromTheDateIndex_data();
    void periodOfEveryoneStartsFromTheDateIndex();
    void resultsAreTheSameWithoutTheIndex();
    void oneEmployeesYearStartsFromTheEmployee();
};

void TestPeriodDateIndex::periodOfEveryoneStartsFromTheDateIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("alias");
    QTest::newRow("card text export")
        << CardTextExport::statement(CardTextExport::Scope::AllEmployees) << QStringLiteral("T");
    QTest::newRow("forgotten clock-outs")
        << MissingClockOuts::statement(periodOfEveryone()) << QStringLiteral("C");
}

void TestPeriodDateIndex::periodOfEveryoneStartsFromTheDateIndex()
{
    QFETCH(QString, sql);
    QFETCH(QString, alias);
    const QString index = QString::fromLatin1(Schema::ClockLogDateIndex);

    TestDatabase own(TestDatabase::Origin::ClockLog);
    seed(own);
    const QString plan = planOf(own.attendancePath(), sql);
    QVERIFY2(plan.contains(QStringLiteral("%1 INDEX (%2)").arg(alias, index)), qPrintable(plan));

    // Made elsewhere, without the index: the statement still prepares, and reads the table.
    TestDatabase other(TestDatabase::Origin::OtherInstallation);
    dropDateIndex(other);
    QCOMPARE(other.count(QStringLiteral("RDB$INDICES"), QStringLiteral("RDB$INDEX_NAME = :N"),
                         {{QStringLiteral("N"), index}}),
             0);
    const QString otherPlan = planOf(other.attendancePath(), sql);
    QVERIFY2(otherPlan.startsWith(QStringLiteral("PLAN")), qPrintable(otherPlan));
    QVERIFY2(!otherPlan.contains(index), qPrintable(otherPlan));
}

void TestPeriodDateIndex::resultsAreTheSameWithoutTheIndex()
{
    QTemporaryDir dir;
    TestDatabase own(TestDatabase::Origin::ClockLog);
    TestDatabase other(TestDatabase::Origin::OtherInstallation);
    dropDateIndex(other);
    seed(own);
    seed(other);

    const QByteArray text = exported(own, dir.filePath(QStringLiteral("own.txt")));
    // Header, the month's cards of the two active employees (every third day, and one more)
    // and those of the retired one, who worked in the month.
    QCOMPARE(text.count("\r\n"), 1 + 10 + 11 + 10);
    QCOMPARE(exported(other, dir.filePath(QStringLiteral("other.txt"))), text);

    const QStringList found = missing(own);
    QCOMPARE(found.size(), 2);
    QVERIFY2(found.at(0).startsWith(QStringLiteral("00001 山田 太郎 2026/12/06")), qPrintable(found.at(0)));
    QCOMPARE(found.at(0).right(1), QString::number(int(MissingClockOut::Reason::LaterArrival)));
    QVERIFY2(found.at(1).startsWith(QStringLiteral("00002 佐藤 花子 2026/12/31")), qPrintable(found.at(1)));
    QCOMPARE(found.at(1).right(1), QString::number(int(MissingClockOut::Reason::Overdue)));
    QCOMPARE(missing(other), found);
}

void TestPeriodDateIndex::oneEmployeesYearStartsFromTheEmployee()
{
    // The 36 agreement's notice at a punch reads a year of one employee, named by code: with
    // the date index beside the per-employee one, a year of every employee must not be read.
    TestDatabase own(TestDatabase::Origin::ClockLog);
    for (int id = 1; id <= 30; ++id)
        own.addEmployee(id, QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0')), QStringLiteral("社員"));
    own.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 30 * 200) DO BEGIN "
                            "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME) VALUES (:I + 1, "
                            "MOD(:I, 30) + 1, DATEADD(:I / 30 DAY TO DATE '2026-01-01'), "
                            "DATEADD(:I / 30 DAY TO TIMESTAMP '2026-01-01 09:00')); I = I + 1; END END"));
    // As the program's start leaves them on a table of that size.
    for (const char *index : {"IX_CLOCKLOG_SYAIN_DATE", "IX_CLOCKLOG_DATE"})
        own.exec(QStringLiteral("SET STATISTICS INDEX ") + QLatin1String(index));
    WorkingTimeReport::Scope scope;
    scope.code = QStringLiteral("00001");
    const QString plan = planOf(own.attendancePath(), WorkingTimeReport::cardsStatement(scope, false));
    QVERIFY2(plan.contains(QStringLiteral("C INDEX (IX_CLOCKLOG_SYAIN_DATE)")), qPrintable(plan));
}

QTEST_MAIN(TestPeriodDateIndex)
#include "tst_perioddateindex.moc"
