/*
 * Checks the warning shown when the clock of the database server and that of the PC differ. The
 * caller passes in both times, so each row simply shifts the server's time by some seconds against
 * a fixed PC time. The text must state the difference and both clocks, and it gives one of two
 * pieces of advice: set the server's time zone when the gap looks like one, or correct the clock
 * otherwise.
 */
#include "datetimes.h"
#include "serverclockcheck.h"

#include <QtTest>

class tst_ServerClockCheck : public QObject
{
    Q_OBJECT

private slots:
    void warning_data()
    {
        QTest::addColumn<int>("serverAheadSeconds");
        QTest::addColumn<QStringList>("contained"); // empty: no warning at all
        // True where the gap amounts to whole hours, as a wrong time zone causes, so that the
        // advice names the zone.
        QTest::addColumn<bool>("namesTheZone");

        const QStringList none;
        QTest::newRow("same time") << 0 << none << false;
        QTest::newRow("query took a while") << 3 << none << false;
        // 899 seconds, one short of the limit; the next row, at exactly 900, must warn.
        QTest::newRow("14 minutes apart") << -(14 * 60 + 59) << none << false;
        QTest::newRow("15 minutes behind") << -15 * 60 << QStringList{QStringLiteral("15分遅れて")} << false;
        QTest::newRow("20 minutes ahead") << 20 * 60 << QStringList{QStringLiteral("20分進んで")} << false;
        // A Debian server on UTC against PCs in Japan.
        QTest::newRow("UTC server") << -9 * 3600 << QStringList{QStringLiteral("9時間遅れて")} << true;
        // The gap is 8 hours, 58 minutes and 50 seconds, because 70 seconds passed before the
        // answer arrived. It must still read as 9 hours and as a time zone, so the check needs
        // some tolerance around the whole hour.
        QTest::newRow("UTC server, a slow answer")
            << -(9 * 3600 - 70) << QStringList{QStringLiteral("9時間遅れて")} << true;
        QTest::newRow("one hour ahead") << 3600 << QStringList{QStringLiteral("1時間進んで")} << true;
        // Two and a half hours counts as a wrong clock, not as a zone, and the minutes have to
        // appear in the text.
        QTest::newRow("clock off by hours and minutes")
            << -(2 * 3600 + 30 * 60) << QStringList{QStringLiteral("2時間30分遅れて")} << false;
    }

    void warning()
    {
        QFETCH(int, serverAheadSeconds);
        QFETCH(QStringList, contained);
        QFETCH(bool, namesTheZone);
        const QDateTime pc = DateTimes::make(QDate(2024, 3, 1), QTime(8, 30, 5));
        const QDateTime server = pc.addSecs(serverAheadSeconds);
        const QString text = ServerClockCheck::warning(server, pc, QStringLiteral("Asia/Tokyo"));
        if (contained.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        for (const QString &part : contained)
            QVERIFY2(text.contains(part), qPrintable(text));
        // Both clocks, as the user reads them on a screen.
        QVERIFY2(text.contains(QStringLiteral("このパソコン：2024/03/01 08:30")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("サーバ　　　：") + DateTimes::dateTimeText(server)),
                 qPrintable(text));
        // The two pieces of advice exclude each other: the command and the restart of Firebird
        // appear together, and the request to correct the clock appears exactly when they do not.
        QCOMPARE(text.contains(QStringLiteral("「timedatectl set-timezone Asia/Tokyo」")), namesTheZone);
        QCOMPARE(text.contains(QStringLiteral("Firebird のサービスを再起動")), namesTheZone);
        QCOMPARE(text.contains(QStringLiteral("時計を正しい時刻に合わせて")), !namesTheZone);
    }

    void aMomentInAMessageHasTwoDigitHours()
    {
        // The hour is padded to two digits and the seconds are cut off, not rounded: 8:05:59 stays
        // 08:05.
        QCOMPARE(DateTimes::dateTimeText(DateTimes::make(QDate(2024, 3, 1), QTime(8, 5, 59))),
                 QStringLiteral("2024/03/01 08:05"));
        QCOMPARE(DateTimes::dateTimeText(QDateTime()), QString());
    }

    void noClockNoWarning()
    {
        const QDateTime pc = DateTimes::make(QDate(2024, 3, 1), QTime(8, 30));
        // An invalid server time means that there is nothing to compare, so no warning may appear.
        QCOMPARE(ServerClockCheck::warning(QDateTime(), pc, QStringLiteral("Asia/Tokyo")), QString());
    }
};

QTEST_GUILESS_MAIN(tst_ServerClockCheck)
#include "tst_serverclockcheck.moc"
