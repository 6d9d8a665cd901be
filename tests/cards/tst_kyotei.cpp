/*
 * Checks the monthly overtime form against a database of three employees, on screen and in its
 * text export. The fixture stores cards and limit rules before a form is built, and the form works
 * out its figures for the month given to setMonth. One test reads the grid cell by cell and steps
 * a month forward and back; the other compares the exported file byte for byte.
 */
#include "cp932.h"
#include "datetimes.h"
#include "testservices.h"
#include "tf_kyotei.h"
#include "workingtimestore.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

// Three employees in April 2026: one with 50 hours of overtime, one with 40, one with none;
// a monthly limit of 45 hours with a special clause.
struct Fixture
{
    Fixture()
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        s.database.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        s.database.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木"));
        // Twenty weekdays: 2.5 h and 2 h of daily overtime each.
        int days = 0;
        // 1 April 2026 is a Wednesday, and dayOfWeek() is 6 or 7 at weekends. The twentieth card
        // falls on Tuesday 28 April, so every card stays within the month. Employee 3 gets none.
        for (QDate day(2026, 4, 1); days < 20; day = day.addDays(1)) {
            if (day.dayOfWeek() > 5 || day == QDate(2026, 4, 29))
                continue;
            // 20 days of 2.5 h make 50 h, over the limit of 45; 20 days of 2 h on the next line
            // make 40 h, under it but close enough for a warning.
            s.database.addCard(1, day, at(day, 9), at(day, 20, 30), 1.0);
            s.database.addCard(2, day, at(day, 9), at(day, 20), 1.0);
            ++days;
        }
        WorkingTimeRules rules;
        rules.specialClause = true;
        WorkingTimeStore::writeRules(*s.database.connection(), rules);
        s.modules->DM_db_lookup.Master_Open();
    }
    TestServices s;
};

} // namespace

class tst_Kyotei : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void worstFirst()
    {
        Fixture f;
        TF_kyotei d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("36協定"));
        QCOMPARE(d.L_MONTH->text(), QStringLiteral("2026年4月"));
        QCOMPARE(d.GRID->rowCount(), 3);
        const auto row = [&d](int r) {
            QStringList texts;
            for (int c = 0; c < d.GRID->columnCount(); ++c)
                texts << d.GRID->item(r, c)->text();
            return texts;
        };
        // The 25:00 is the highest of the averages over 2 to 6 months: 50 h in April and none in
        // March give 50 / 2 = 25, and longer spans give less. The last column counts the months
        // over the limit.
        QCOMPARE(row(0), (QStringList{"0001", "山田", "超過", "50:00", "50:00", "25:00", "50:00", "1か月"}));
        QCOMPARE(row(1), (QStringList{"0002", "佐藤", "注意", "40:00", "40:00", "20:00", "40:00", "0か月"}));
        QCOMPARE(row(2), (QStringList{"0003", "鈴木", "正常", "0:00", "0:00", "0:00", "0:00", "0か月"}));
        QCOMPARE(d.GRID->item(0, 2)->background().color(), QColor(0xFF, 0xB0, 0x50));
        QVERIFY(d.GRID->item(0, 2)->toolTip().contains(QStringLiteral("特別条項")));

        // May: the overtime of April still counts for the averages and the year.
        QTest::mouseClick(d.BB_YOKUGETSU, Qt::LeftButton);
        QCOMPARE(d.L_MONTH->text(), QStringLiteral("2026年5月"));
        QCOMPARE(d.GRID->item(0, 0)->text(), QStringLiteral("0001"));
        QCOMPARE(d.GRID->item(0, 2)->text(), QStringLiteral("正常"));
        // Column 6 is the total for the year. May has no cards, so the state returns to normal
        // while April's 50 hours remain here.
        QCOMPARE(d.GRID->item(0, 6)->text(), QStringLiteral("50:00"));
        QTest::mouseClick(d.BB_ZENGETSU, Qt::LeftButton);
        QCOMPARE(d.month(), (PayPeriod::YearMonth{2026, 4}));
        QCOMPARE(f.s.script.messageTexts(), QStringList());
    }

    void textExport()
    {
        Fixture f;
        TF_kyotei d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kyotei.txt"));
        // The answer is queued before the click, since the save dialog is asked for while the
        // click is handled.
        f.s.script.answerFile(path);
        QTest::mouseClick(d.BB_CSV_OUT, Qt::LeftButton);
        QCOMPARE(f.s.script.fileRequests().at(0).fileName, QStringLiteral("36協定_202604.txt"));
        QCOMPARE(f.s.script.messageTexts(), QStringList(QStringLiteral("書き出しが完了しました。")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Opened without text mode, so the CRLF line ends and CP932 bytes are compared as written.
        // The file differs from the grid: hours are decimal, the state is an English word and it
        // comes last instead of third.
        QCOMPARE(file.readAll(), Cp932::encode(QStringLiteral(
                                     "コード\t氏名\t時間外\t時間外＋法定休日\t2～6か月平均の最大\t年度累計\t"
                                     "限度超えの月数\t状態\r\n"
                                     "0001\t山田\t50.00\t50.00\t25.00\t50.00\t1\tover\r\n"
                                     "0002\t佐藤\t40.00\t40.00\t20.00\t40.00\t0\tcaution\r\n"
                                     "0003\t鈴木\t0.00\t0.00\t0.00\t0.00\t0\tok\r\n")));
        // Cancelling the save dialog writes nothing.
        f.s.script.answerFile(QString());
        QTest::mouseClick(d.BB_CSV_OUT, Qt::LeftButton);
        // The one message is still that of the first export, so the cancelled one reported no
        // completion.
        QCOMPARE(f.s.script.messageTexts().size(), 1);
    }
};

QTEST_MAIN(tst_Kyotei)
#include "tst_kyotei.moc"
