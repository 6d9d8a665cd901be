#include "fbconnection.h"
#include "fbtestserver.h"
#include "punchschedule.h"
#include "testdatabase.h"

#include <QProcess>
#include <QtTest>

#include <array>
#include <memory>

// Two PCs open the card sheet of the same employee and the same never-opened month at the
// same moment: both fill the missing days. Nothing in the table forbids a second card for a
// day, so both fills may be stored; what must hold is that no card number is ever handed out
// twice and that every day has its card.
class tst_ConcurrentFill : public QObject
{
    Q_OBJECT

    static constexpr int Rounds = 25;

    FbTestServer m_server = FbTestServer::fixture();

    static bool readLine(QProcess &process, QByteArray &line)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(120000))
                return false;
        }
        line = process.readLine().trimmed();
        return true;
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
    }

    void twoSheetsOfOneMonthFilledTogether()
    {
        const QString location = m_server.createAttendanceDatabase(QStringLiteral("fill.fdb"));
        FbConnection db(QStringLiteral("CHECK"));
        db.setDatabase(location);
        db.setAccount(FbTestServer::account());
        db.connect();
        QStringList codes;
        for (int e = 1; e <= Rounds; ++e) {
            codes << PunchSchedule::code(e);
            db.execute(QStringLiteral(
                           "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (:ID, :CD, :NAME)"),
                       {{QStringLiteral("ID"), e},
                        {QStringLiteral("CD"), codes.last()},
                        {QStringLiteral("NAME"), QStringLiteral("社員 %1").arg(e)}});
        }

        std::array<std::unique_ptr<QProcess>, 2> sheets;
        for (auto &sheet : sheets) {
            sheet = std::make_unique<QProcess>();
            sheet->start(
                QStringLiteral(CLOCKLOG_STRESS_DRIVER),
                QStringList{QStringLiteral("fill"), location, QStringLiteral("2031"), QStringLiteral("2")} +
                    codes);
            QVERIFY(sheet->waitForStarted());
        }
        for (const QString &code : std::as_const(codes)) {
            QByteArray line;
            for (auto &sheet : sheets) {
                QVERIFY2(readLine(*sheet, line), sheet->readAllStandardError().constData());
                QCOMPARE(line, "ready " + code.toLatin1());
            }
            // Both are connected, with the sheet's month set, and wait: one go for both.
            // QProcess writes when it next waits; both pipes are written before either is read.
            for (auto &sheet : sheets)
                sheet->write("go\n");
            for (auto &sheet : sheets)
                QVERIFY(sheet->waitForBytesWritten(10000));
            for (auto &sheet : sheets) {
                QVERIFY2(readLine(*sheet, line), sheet->readAllStandardError().constData());
                // Opened, with a card for every day of February as this sheet read it.
                QVERIFY2(line.startsWith("filled " + code.toLatin1() + " 0 "), line.constData());
                QVERIFY2(line.split(' ').value(3).toInt() >= 28, line.constData());
            }
        }
        for (auto &sheet : sheets) {
            QVERIFY(sheet->waitForFinished(60000));
            QCOMPARE(sheet->exitStatus(), QProcess::NormalExit);
            QCOMPARE(sheet->exitCode(), 0);
        }

        const FbResult totals =
            db.query(QStringLiteral("SELECT COUNT(*) AS N, COUNT(DISTINCT CARD_ID) AS IDS FROM T_CLOCKLOG"));
        QCOMPARE(totals.firstValue(QStringLiteral("IDS")), totals.firstValue(QStringLiteral("N")));
        const FbResult perDay = db.query(QStringLiteral(
            "SELECT SYAIN_ID, CARD_DATE, COUNT(*) AS N FROM T_CLOCKLOG GROUP BY SYAIN_ID, CARD_DATE"));
        QCOMPARE(perDay.rows.size(), Rounds * 28);
        int doubled = 0;
        for (const QVector<QVariant> &day : perDay.rows) {
            const QDate date = day.at(1).toDateTime().date();
            QVERIFY2(date >= QDate(2031, 2, 1) && date <= QDate(2031, 2, 28), qPrintable(date.toString()));
            QVERIFY2(day.at(2).toInt() <= 2, "more cards for a day than sheets filling it");
            doubled += day.at(2).toInt() == 2 ? 1 : 0;
        }
        qInfo("%d of %d days got two cards when two sheets filled the same month together", doubled,
              int(perDay.rows.size()));
    }
};

QTEST_GUILESS_MAIN(tst_ConcurrentFill)
#include "tst_concurrentfill.moc"
