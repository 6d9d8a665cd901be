#include "datetimes.h"
#include "employeecards.h"
#include "testservices.h"
#include "tf_dakoku.h"

#include <QKeyEvent>
#include <QLabel>
#include <QtTest>

// The punch terminal window: what a touch shows, the break chosen by key before a clock-out,
// the reader's state, and that only the administrator leaves it. The reader itself is
// tested with pcscd (tst_pcsccardwatcher); here the touches are handed to the window.
class tst_Dakoku : public QObject
{
    Q_OBJECT

    static QDateTime at(int hour, int minute)
    {
        return DateTimes::make(QDate(2024, 3, 5), QTime(hour, minute));
    }

    static void registerCards(TestServices &s)
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        s.modules->DM_db_lookup.Master_Open();
        EmployeeCards(s.modules->DM_db_m.SQLC_DB).registerCard(QStringLiteral("01010101"), 1, at(8, 0));
    }

    static void press(QWidget &w, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(char(key))));
        QApplication::sendEvent(&w, &event);
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void touchesShowWhoAndWhen()
    {
        TestServices s;
        registerCards(s);
        QDateTime now = at(8, 57);
        s.clock = [&now] { return now; };
        TF_dakoku w(s, nullptr, false);
        QCOMPARE(w.windowTitle(), QStringLiteral("打刻端末"));
        w.readerStateChanged(PcscCardWatcher::ReaderState::Ready);
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("ICカードをタッチしてください"));

        w.cardTouched(QStringLiteral("01010101"));
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("出勤　8:57"));
        QCOMPARE(w.L_DETAIL->text(), QStringLiteral("山田 太郎　さん"));

        // Before leaving, 2 chooses the company's second break (0:45) for this clock-out.
        now = at(18, 3);
        press(w, Qt::Key_2);
        QCOMPARE(w.breakChoice(), 2);
        QVERIFY(w.L_BREAK->text().contains(QStringLiteral("<u>［2］休憩 0:45</u>")));
        w.cardTouched(QStringLiteral("01010101"));
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("退勤　18:03"));
        QCOMPARE(
            s.database.query(QStringLiteral("SELECT KYUKEI_TIME FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL"))
                .firstValue(QStringLiteral("KYUKEI_TIME"))
                .toDouble(),
            0.75);
        // The choice served one card; the next takes the first break again.
        QCOMPARE(w.breakChoice(), 1);

        w.cardTouched(QStringLiteral("FFFFFFFF"));
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("登録されていないカードです"));
        QCOMPARE(w.L_DETAIL->text(), QString());
        // The answer goes after a few seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w.L_MESSAGE->text(), QStringLiteral("ICカードをタッチしてください"),
                                  TF_dakoku::AnswerMilliseconds + 2000);
    }

    void readerState()
    {
        TestServices s;
        TF_dakoku w(s, nullptr, false);
        w.readerStateChanged(PcscCardWatcher::ReaderState::NoReader);
        QVERIFY(w.L_READER->text().startsWith(QStringLiteral("カードリーダーが接続されていません。")));
        // Where it would ask for a card, it says that nobody can punch here now.
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("カードリーダーが接続されていません。"));
        w.readerStateChanged(PcscCardWatcher::ReaderState::Ready,
                             QStringLiteral("SONY FeliCa RC-S300/P 00 00"));
        QVERIFY(w.L_READER->text().startsWith(QStringLiteral("カードリーダー：SONY FeliCa RC-S300/P 00 00")));
        QCOMPARE(w.L_MESSAGE->text(), QStringLiteral("ICカードをタッチしてください"));
    }

    void onlyTheAdministratorLeaves()
    {
        TestServices s;
        TF_dakoku w(s, nullptr, false);
        w.show();
        s.passwordAnswers = {false, true};
        w.reject();
        QVERIFY(w.isVisible());
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(s.passwordChecks, 2);
    }
};

QTEST_MAIN(tst_Dakoku)
#include "tst_dakoku.moc"
